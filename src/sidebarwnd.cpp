/*
 * Wires the sidebar's widgets to its signals in one direction and writes the viewer's state into
 * the same widgets in the other. The constructor builds the form, fills the combo boxes from the
 * viewmode tables and only then connects the handlers, so the filling reports nothing. User input
 * runs from a widget through a handler to a sig... signal; syncControls and setAnimationList run
 * the opposite way. Both directions share m_updating: it is raised while the code writes to the
 * controls, and handlers of signals that also fire on such writes check it before they emit.
 */
#include "sidebarwnd.h"

#include "scaling.h"
#include "scenetreewidget.h"
#include "ui_sidebarwnd.h"
#include "viewmode.h"

#include <QAbstractButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>

#include <algorithm>

namespace {

// The table is a template argument, so each instance is a plain function whose address fits
// ValueBox::valueAt without carrying any state.
template <const auto &Table>
QString valueOf(int row)
{
    return viewmode::valueAt(Table, row);
}

// Rows are appended in table order, so row i stands for entry i only in a box that starts empty.
// valueOf on the same table relies on that to turn a row back into its value.
template <const auto &Table>
void fillLabels(QComboBox *box)
{
    for (const viewmode::Entry &entry : Table)
        box->addItem(QString::fromLatin1(entry.label));
}

// A combo box filled from a value table that reports the chosen row's value.
struct ValueBox
{
    // A member pointer, not a widget: the table is static and exists without any sidebar, so the
    // box is looked up through m_ui of the instance at hand.
    QComboBox *Ui_SidebarWnd::*box;
    void (*fill)(QComboBox *);
    QString (*valueAt)(int);
    // Null for a box that needs more than passing its value on; connectValueBoxes then skips the
    // entry.
    void (SidebarWnd::*signal)(const QString &);
};

// In filling order. The up-direction box also retitles the camera buttons and
// the skybox box shows its blur row, so both are connected by hand.
const ValueBox valueBoxes[] = {
    {&Ui_SidebarWnd::comboBox_camera_up, &fillLabels<viewmode::upDirections>,
     &valueOf<viewmode::upDirections>, nullptr},
    {&Ui_SidebarWnd::comboBox_display_point_sprites, &fillLabels<viewmode::pointSpriteTypes>,
     &valueOf<viewmode::pointSpriteTypes>, &SidebarWnd::sigPointSpritesChanged},
    {&Ui_SidebarWnd::comboBox_render_antialiasing, &fillLabels<viewmode::antiAliasingModes>,
     &valueOf<viewmode::antiAliasingModes>, &SidebarWnd::sigAntialiasingChanged},
    {&Ui_SidebarWnd::comboBox_render_blending, &fillLabels<viewmode::blendingModes>,
     &valueOf<viewmode::blendingModes>, &SidebarWnd::sigBlendingChanged},
    {&Ui_SidebarWnd::comboBox_render_skybox, &fillLabels<viewmode::skyboxModes>,
     &valueOf<viewmode::skyboxModes>, nullptr},
    {&Ui_SidebarWnd::comboBox_inspect_coloring, &fillLabels<viewmode::coloringModes>,
     &valueOf<viewmode::coloringModes>, &SidebarWnd::sigColoringChanged},
    {&Ui_SidebarWnd::comboBox_inspect_backface, &fillLabels<viewmode::backfaceTypes>,
     &valueOf<viewmode::backfaceTypes>, &SidebarWnd::sigBackfaceChanged},
};

// A button or box whose clicked(bool) is passed on as one of the sidebar's signals.
struct Relay
{
    QAbstractButton *button;
    void (SidebarWnd::*signal)(bool);
};

// The counterpart of Relay for signals without a parameter: Qt drops the bool that clicked carries
// when the receiver takes fewer arguments.
struct Trigger
{
    QAbstractButton *button;
    void (SidebarWnd::*signal)();
};

} // namespace

// The order matters. setupUi must come first because everything after it reaches through m_ui, and
// connectControls comes last because m_updating is still false here: a handler connected earlier
// would emit while the boxes are being filled.
SidebarWnd::SidebarWnd(QWidget *parent) : QWidget(parent), m_ui(new Ui_SidebarWnd)
{
    m_ui->setupUi(this);
    prepareFrame();
    updateAnimationPlayBtnText();
    fillValueBoxes();

    // The camera, blur and volume rows stay hidden until syncControls learns from a state that
    // they apply.
    m_ui->widget_camera_preset->hide();
    m_ui->widget_grp_scene->hide();
    m_ui->widget_render_blur->hide();
    m_ui->checkBox_render_volume->hide();
    m_ui->slider_ani_progress->setEnabled(false);

    // Written by hand because the sliders are not connected yet and a slider left at its value
    // reports nothing. The opacity, blur and reflection texts match the defaults in State: 100, 20
    // and 0.
    m_ui->label_ani_progress_val->setText(QStringLiteral("0.0 / 0.0"));
    m_ui->label_render_opacity_val->setText(QStringLiteral("100%"));
    m_ui->label_render_blur_coc_val->setText(QStringLiteral("20"));
    m_ui->label_render_grid_reflection_val->setText(QStringLiteral("0%"));

    m_ui->tabWidget->setCurrentIndex(0);
    m_ui->tabWidget->setDocumentMode(true);
    m_ui->tabWidget->tabBar()->setExpanding(true);
    m_ui->tabWidget->tabBar()->setUsesScrollButtons(false);
    // While the label is not visible, updateKeysHeight works from an estimated width; coming to
    // this tab measures again with the width the label really has.
    connect(m_ui->tabWidget, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 2)
            updateKeysHeight();
    });

    initKeys();
    // m_shortcuts is still null here, so this first card is made without a key map; setShortcutMap
    // renders it again with one.
    renderKeys(devicePixelRatioF());
    updateCameraAxisLabels(QStringLiteral("+Y"));
    removeKeyboardFocus();
    connectControls();
}

SidebarWnd::~SidebarWnd()
{
    // This frees only the struct of pointers. The widgets are children of the sidebar and are
    // deleted by the QWidget base afterwards. The delete has to stand where Ui_SidebarWnd is a
    // complete type, as the header only declares it.
    delete m_ui;
}

void SidebarWnd::prepareFrame()
{
    m_ui->gridLayout->setContentsMargins(0, 0, 0, 0);
    m_ui->gridLayout->setSpacing(0);

    // The host's style sheet reads "is_readonly" to draw these scroll bars thin.
    for (QScrollArea *area : {m_ui->scrollArea_basic, m_ui->scrollArea_more, m_ui->scrollArea_keys}) {
        area->setFrameStyle(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setFocusPolicy(Qt::NoFocus);
        area->verticalScrollBar()->setProperty("is_readonly", true);
    }
    m_ui->treeWidget_scene->verticalScrollBar()->setProperty("is_readonly", true);
    m_ui->treeWidget_scene->horizontalScrollBar()->setProperty("is_readonly", true);

    // Keeps the scene content at the top of its page instead of spreading it over the spare
    // height.
    m_ui->verticalLayout_scene->setAlignment(Qt::AlignTop);
    m_ui->gridLayout_scene->setAlignment(m_ui->widget_scene_content, Qt::AlignTop);
    // Maximum makes the size hint the upper limit, so the group can shrink but never grows taller
    // than its contents ask for.
    m_ui->widget_grp_scene->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

// Must run before the handlers are connected: the first item added to an empty box moves its
// current index from -1 to 0, which Qt reports as a change.
void SidebarWnd::fillValueBoxes()
{
    for (const ValueBox &entry : valueBoxes)
        entry.fill(m_ui->*entry.box);
}

// Reaches only the descendants that exist at the time of the call, hence after setupUi; a widget
// added later keeps its own policy.
void SidebarWnd::removeKeyboardFocus()
{
    // Keys belong to the 3D view; nothing here may take the focus from it, not
    // even the Keys page, whose text is selectable by mouse (Qt gives such a
    // label click focus, and Shift+Up then scrolls the page).
    for (QWidget *widget : findChildren<QWidget *>())
        widget->setFocusPolicy(Qt::NoFocus);
}

// Check boxes are connected through clicked, which Qt emits for user action but not for
// setChecked, so they need no guard. Combo boxes, sliders and the tree also report changes made by
// code, so their handlers test m_updating.
void SidebarWnd::connectControls()
{
    Ui_SidebarWnd &ui = *m_ui;
    const Trigger buttons[] = {
        {ui.pushButton_camera_reset, &SidebarWnd::sigCameraReset},
        {ui.pushButton_camera_font, &SidebarWnd::sigCameraFront},
        {ui.pushButton_camera_back, &SidebarWnd::sigCameraBack},
        {ui.pushButton_camera_left, &SidebarWnd::sigCameraLeft},
        {ui.pushButton_camera_right, &SidebarWnd::sigCameraRight},
        {ui.pushButton_camera_top, &SidebarWnd::sigCameraTop},
        {ui.pushButton_camera_btm, &SidebarWnd::sigCameraBottom},
        {ui.pushButton_scene_reset, &SidebarWnd::sigResetSceneHierarchy},
        {ui.pushButton_display_reset, &SidebarWnd::sigResetDisplayOptions},
        {ui.pushButton_render_reset, &SidebarWnd::sigResetRenderOptions},
        {ui.pushButton_inspect_reset, &SidebarWnd::sigResetInspectOptions},
    };
    for (const Trigger &trigger : buttons)
        connect(trigger.button, &QAbstractButton::clicked, this, trigger.signal);

    connect(ui.comboBox_camera_up, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (m_updating)
            return;
        const QString direction = viewmode::valueAt(viewmode::upDirections, row);
        updateCameraAxisLabels(direction);
        emit sigUpDirectionChanged(direction);
    });
    connect(ui.comboBox_camera_preset, &QComboBox::currentIndexChanged, this, [this](int row) {
        // Row 0 is "Default" and goes out as -1, row 1 ("Camera 1") as 0; syncControls adds the 1
        // back. Row -1 means an emptied box and is not reported, since it would come out as -2.
        if (!m_updating && row >= 0)
            emit sigCameraPresetChanged(row - 1);
    });
    connect(ui.checkBox_camera_orthographic, &QCheckBox::clicked, this, &SidebarWnd::sigOrthographicChanged);

    SceneTreeWidget *tree = ui.treeWidget_scene;
    // itemChanged fires for any change of an item's data, so other columns are filtered out. The
    // node id travels in the item's UserRole data, and a partially checked node is reported as not
    // visible.
    connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (m_updating || !item || column != 0)
            return;
        emit sigNodeVisibilityChanged(item->data(0, Qt::UserRole).toInt(), item->checkState(0) == Qt::Checked);
    });
    // Opening or closing a branch changes how many rows are in view, so the tree's height is
    // worked out again, except while the sidebar itself is updating.
    const auto rowsShownChanged = [this] {
        if (!m_updating)
            updateSceneTreeHeight();
    };
    connect(tree, &QTreeWidget::itemExpanded, this, rowsShownChanged);
    connect(tree, &QTreeWidget::itemCollapsed, this, rowsShownChanged);

    connect(ui.checkBox_display_grid, &QCheckBox::clicked, this, [this](bool on) {
        // The reflection row follows the box at once, before the view confirms.
        m_ui->widget_render_grid_reflection->setVisible(on);
        emit sigShowGrid(on);
    });
    const Relay boxes[] = {
        {ui.checkBox_display_axis, &SidebarWnd::sigShowAxis},
        {ui.checkBox_display_edge, &SidebarWnd::sigShowEdge},
        {ui.checkBox_display_scalar_bar, &SidebarWnd::sigShowScalarBar},
        {ui.checkBox_display_metadata, &SidebarWnd::sigShowMetadata},
        {ui.checkBox_display_fps, &SidebarWnd::sigShowFPS},
        {ui.checkBox_render_ambient_occlusion, &SidebarWnd::sigShowAmbientOcclusion},
        {ui.checkBox_render_tone_mapping, &SidebarWnd::sigShowToneMapping},
        {ui.checkBox_render_hdri_ambient, &SidebarWnd::sigShowHdriAmbient},
        {ui.checkBox_render_volume, &SidebarWnd::sigShowVolumeRendering},
        {ui.checkBox_inspect_unlit, &SidebarWnd::sigUnlitChanged},
        {ui.checkBox_inspect_checkerboard, &SidebarWnd::sigCheckerboardChanged},
        {ui.checkBox_inspect_normals, &SidebarWnd::sigNormalGlyphsChanged},
        {ui.checkBox_ani_loop, &SidebarWnd::sigAnimationLoopChanged},
        {ui.checkBox_ani_reverse, &SidebarWnd::sigAnimationReverseChanged},
    };
    for (const Relay &relay : boxes)
        connect(relay.button, &QAbstractButton::clicked, this, relay.signal);
    connectValueBoxes();

    // Row 0 is "All Animations" and goes out as -1; row 3 is the third clip and goes out as index
    // 2.
    connect(ui.comboBox_ani_clip, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (!m_updating)
            emit sigAnimationSelectionChanged(row - 1);
    });
    connectSliders();
}

void SidebarWnd::connectValueBoxes()
{
    for (const ValueBox &entry : valueBoxes) {
        if (!entry.signal)
            continue;
        // The entry is captured by value, which is cheap as it holds only pointers, and the stored
        // member pointer picks the signal to emit.
        connect(m_ui->*entry.box, &QComboBox::currentIndexChanged, this, [this, entry](int row) {
            if (!m_updating)
                emit(this->*entry.signal)(entry.valueAt(row));
        });
    }
    connect(m_ui->comboBox_render_skybox, &QComboBox::currentIndexChanged, this, [this](int row) {
        const QString mode = viewmode::valueAt(viewmode::skyboxModes, row);
        // Runs even under the guard, so the blur row follows the box whoever changed it; only the
        // signal is held back.
        m_ui->widget_render_blur->setVisible(mode == QLatin1String("blurred"));
        if (!m_updating)
            emit sigSkyboxChanged(mode);
    });
}

void SidebarWnd::connectSliders()
{
    // The value labels follow their sliders always; only the signals are guarded.
    connect(m_ui->slider_render_blur_coc, &QSlider::valueChanged, this, [this](int value) {
        m_ui->label_render_blur_coc_val->setText(QString::number(value));
        if (!m_updating)
            emit sigBlurAmountChanged(value);
    });
    connect(m_ui->slider_render_grid_reflection, &QSlider::valueChanged, this, [this](int value) {
        m_ui->label_render_grid_reflection_val->setText(QStringLiteral("%1%").arg(value));
        // The slider counts whole percent, the signal carries a fraction: 35 goes out as 0.35.
        // Opacity works the same way.
        if (!m_updating)
            emit sigGridReflectionChanged(value / 100.0);
    });
    connect(m_ui->slider_render_opacity, &QSlider::valueChanged, this, [this](int value) {
        m_ui->label_render_opacity_val->setText(QStringLiteral("%1%").arg(value));
        if (!m_updating)
            emit sigOpacityChanged(value / 100.0);
    });
    // Seeking waits for the release: dragging only moves the handle.
    connect(m_ui->slider_ani_progress, &QSlider::sliderReleased, this, [this] {
        // The slider counts milliseconds, as updateAnimationProgress sets it up: 2500 seeks to 2.5
        // seconds.
        if (!m_updating)
            emit sigSeekAnimation(m_ui->slider_ani_progress->value() / 1000.0);
    });
    connect(m_ui->slider_ani_speed, &QSlider::valueChanged, this, [this](int value) {
        // The slider counts hundredths, so 150 reads "1.5x" and goes out as 1.5. The label rounds
        // to one decimal; the signal keeps both.
        m_ui->label_ani_speed_val->setText(QStringLiteral("%1x").arg(value / 100.0, 0, 'f', 1));
        if (!m_updating)
            emit sigAnimationSpeedChanged(value / 100.0);
    });
}

void SidebarWnd::syncControls(const State &state)
{
    // The rollback restores the former value on every way out of the method. Handlers still run
    // meanwhile, which lets slider labels and the blur row follow, but they emit nothing.
    const QScopedValueRollback<bool> guard(m_updating, true);
    Ui_SidebarWnd &ui = *m_ui;

    ui.checkBox_display_axis->setChecked(state.showAxis);
    ui.checkBox_display_grid->setChecked(state.showGrid);
    ui.checkBox_display_edge->setChecked(state.showEdges);
    ui.comboBox_display_point_sprites->setCurrentIndex(viewmode::indexOf(viewmode::pointSpriteTypes, state.pointSprites));
    ui.checkBox_display_scalar_bar->setChecked(state.showScalarBar);
    ui.checkBox_display_metadata->setChecked(state.showMetadata);
    ui.checkBox_display_fps->setChecked(state.showFps);

    ui.comboBox_render_antialiasing->setCurrentIndex(viewmode::indexOf(viewmode::antiAliasingModes, state.antialiasing));
    ui.checkBox_render_ambient_occlusion->setChecked(state.ambientOcclusion);
    ui.checkBox_render_tone_mapping->setChecked(state.toneMapping);
    ui.comboBox_render_blending->setCurrentIndex(viewmode::indexOf(viewmode::blendingModes, state.blending));
    ui.checkBox_render_hdri_ambient->setChecked(state.hdriAmbient);
    ui.comboBox_render_skybox->setCurrentIndex(viewmode::indexOf(viewmode::skyboxModes, state.skybox));
    // Set directly because the skybox handler does not run when the row stays the same. The
    // reflection row below needs it too: its handler listens to clicked, which setChecked does not
    // emit.
    ui.widget_render_blur->setVisible(state.skybox == QLatin1String("blurred"));
    ui.widget_render_grid_reflection->setVisible(state.showGrid);

    ui.slider_render_grid_reflection->setValue(state.gridReflectionPercent);
    // Read back from the slider, not the state: setValue limits the number to the slider's range,
    // and the label should show what the slider holds. The blur and opacity labels do the same.
    ui.label_render_grid_reflection_val->setText(QStringLiteral("%1%").arg(ui.slider_render_grid_reflection->value()));
    // Also shown for a file that is no volume while volume rendering is on, so that it can be
    // switched off again.
    ui.checkBox_render_volume->setVisible(state.volumeFile || state.volumeRendering);
    ui.checkBox_render_volume->setChecked(state.volumeRendering);
    ui.slider_render_blur_coc->setValue(state.blurAmount);
    ui.label_render_blur_coc_val->setText(QString::number(ui.slider_render_blur_coc->value()));
    ui.slider_render_opacity->setValue(state.opacityPercent);
    ui.label_render_opacity_val->setText(QStringLiteral("%1%").arg(ui.slider_render_opacity->value()));

    ui.comboBox_inspect_coloring->setCurrentIndex(viewmode::indexOf(viewmode::coloringModes, state.coloring));
    ui.comboBox_inspect_backface->setCurrentIndex(viewmode::indexOf(viewmode::backfaceTypes, state.backface));
    ui.checkBox_inspect_unlit->setChecked(state.unlit);
    ui.checkBox_inspect_checkerboard->setChecked(state.checkerboard);
    ui.checkBox_inspect_normals->setChecked(state.normalGlyphs);
    // Offered where there is something to draw; one already on can still go off.
    const bool glyphsShow = state.vertexNormals || state.normalGlyphs;
    ui.checkBox_inspect_normals->setEnabled(glyphsShow);
    ui.checkBox_inspect_normals->setToolTip(
        glyphsShow ? QString() : QStringLiteral("This file gives its vertices no normals: there are no glyphs to draw"));
    ui.checkBox_camera_orthographic->setChecked(state.orthographic);
    // The library projects a camera of the file as the file says, whatever the option.
    const bool fileCamera = state.cameraIndex >= 0;
    ui.checkBox_camera_orthographic->setEnabled(!fileCamera);
    ui.checkBox_camera_orthographic->setToolTip(
        fileCamera ? QStringLiteral("A camera of the file keeps the projection the file gives it; "
                                    "choose Default to switch to orthographic")
                   : QString());

    ui.comboBox_camera_up->setCurrentIndex(viewmode::indexOf(viewmode::upDirections, state.upDirection));
    // The handler of the box returns early under the guard, so the camera tooltips have to be
    // renewed here.
    updateCameraAxisLabels(state.upDirection);

    ui.widget_camera_preset->setVisible(state.cameraCount > 0);
    QComboBox *presets = ui.comboBox_camera_preset;
    if (state.cameraCount < 1) {
        presets->clear();
    } else {
        // The list is rebuilt only when the number of cameras changes; two cameras need three
        // rows, "Default" included. Otherwise each sync would needlessly empty and refill the box.
        if (presets->count() != state.cameraCount + 1) {
            presets->clear();
            presets->addItem(QStringLiteral("Default"));
            for (int camera = 1; camera <= state.cameraCount; ++camera)
                presets->addItem(QStringLiteral("Camera %1").arg(camera));
        }
        // An index the scene does not have lands on the nearest row: with two cameras, index 5
        // becomes row 2 and index -3 becomes row 0. The branch ensures at least one camera, so the
        // bounds are in order.
        presets->setCurrentIndex(std::clamp(state.cameraIndex + 1, 0, state.cameraCount));
    }

    ui.widget_grp_animation->setVisible(state.hasAnimation);
    // Counts on the rows that setAnimationList has put in: -1 selects "All Animations", 0 the
    // first clip.
    ui.comboBox_ani_clip->setCurrentIndex(state.animationIndex + 1);
    ui.checkBox_ani_loop->setChecked(state.animationLoop);
    ui.checkBox_ani_reverse->setChecked(state.animationReverse);
    ui.slider_ani_progress->setEnabled(state.hasAnimation);
    ui.slider_ani_speed->setValue(scaling::scaled(state.animationSpeed, 100));
    // Comes after setValue, whose handler writes the slider's own value into the label; this way
    // the label shows the state's speed even where the slider had to limit it.
    ui.label_ani_speed_val->setText(QStringLiteral("%1x").arg(state.animationSpeed, 0, 'f', 1));

    // The viewer has the last word: this replaces whatever the play button assumed when it was
    // clicked.
    m_playing = state.animationPlaying;
    updateAnimationPlayBtnText();
}

void SidebarWnd::setAnimationList(const QList<QString> &names, int selection)
{
    // Without the guard the refill would be reported as user choices: clear moves the row to -1,
    // sent as -2, and the first item moves it to 0, sent as -1.
    const QScopedValueRollback<bool> guard(m_updating, true);
    QComboBox *clips = m_ui->comboBox_ani_clip;
    clips->clear();
    clips->addItem(QStringLiteral("All Animations"));
    clips->addItems(names);
    clips->setCurrentIndex(selection + 1);
}

// Works in milliseconds on the slider: position 2.5 of duration 10 gives value 2500 in the range 0
// to 10000, and position 12 stops at 10000. A zero or negative duration still gets the range 0 to
// 1, and a negative position becomes 0.
void SidebarWnd::updateAnimationProgress(double position, double duration)
{
    int maximum = scaling::scaled(duration, 1000);
    if (maximum < 2)
        maximum = 1;
    int value = std::min(scaling::scaled(position, 1000), maximum);
    if (value < 1)
        value = 0;

    QSlider *slider = m_ui->slider_ani_progress;
    {
        // Keeps these writes from being announced as slider changes; the handle is still redrawn.
        // The inner braces end the blocking as soon as the slider is set.
        const QSignalBlocker blocker(slider);
        slider->setRange(0, maximum);
        if (!slider->isSliderDown()) // the user's hand wins over playback
            slider->setValue(value);
    }
    // Takes the plain arguments, so the text keeps following playback while the user holds the
    // handle.
    m_ui->label_ani_progress_val->setText(
        QStringLiteral("%1 / %2").arg(position, 0, 'f', 1).arg(duration, 0, 'f', 1));
}

// Not connected by hand: the name follows Qt's on_object_signal pattern, which setupUi resolves,
// so renaming the button or the slot breaks the link. The state flips before the signal goes out,
// so the button answers at once and the signal carries the new state.
void SidebarWnd::on_pushButton_ani_play_clicked()
{
    m_playing = !m_playing;
    updateAnimationPlayBtnText();
    emit sigPlayAnimation(m_playing);
}

void SidebarWnd::updateAnimationPlayBtnText()
{
    // The text names what a click will do, not what is going on now.
    m_ui->pushButton_ani_play->setText(m_playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
}

// Changes tooltips only. Opposite views lie on the same axis, so the two buttons of a pair show
// the same axis text.
void SidebarWnd::updateCameraAxisLabels(const QString &upDirection)
{
    const viewmode::AxisBasis basis = viewmode::axisBasisFor(upDirection);
    const QString front = viewmode::axisLetter(basis.front).toUpper();
    const QString right = viewmode::axisLetter(basis.right).toUpper();
    const QString up = viewmode::axisLetter(basis.up).toUpper();
    m_ui->pushButton_camera_font->setToolTip(QStringLiteral("Front (%1)").arg(front));
    m_ui->pushButton_camera_back->setToolTip(QStringLiteral("Back (%1)").arg(front));
    m_ui->pushButton_camera_left->setToolTip(QStringLiteral("Left (%1)").arg(right));
    m_ui->pushButton_camera_right->setToolTip(QStringLiteral("Right (%1)").arg(right));
    m_ui->pushButton_camera_top->setToolTip(QStringLiteral("Top (%1)").arg(up));
    m_ui->pushButton_camera_btm->setToolTip(QStringLiteral("Bottom (%1)").arg(up));
}
