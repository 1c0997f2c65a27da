// The sidebar's generated form on its own, before any controller code runs:
// every named object once with its class, and the texts, ranges, spacers,
// margins and size policies the form sets.

#include "ui_sidebarwnd.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpacerItem>
#include <QTabWidget>
#include <QtTest>

namespace {

// A plain aggregate of pointers to string literals, so the table below can be constexpr. Each
// entry becomes one test row, and an object added to the form needs its own entry, because the
// test walks this table and not the form.
struct Named
{
    // The objectName to look up. It also serves as the row tag, so a failure names the object
    // directly.
    const char *name;
    // Compared with metaObject()->className(), which gives the most derived class that has its own
    // meta-object. A base class name does not match: the scene tree has to be listed as
    // SceneTreeWidget, not QTreeWidget.
    const char *className;
};

// Every object of the form that carries a name, in form order.
constexpr Named formObjects[] = {
    {"gridLayout", "QGridLayout"},
    {"tabWidget", "QTabWidget"},
    {"tab_basic", "QWidget"},
    {"verticalLayout_tab_basic", "QVBoxLayout"},
    {"scrollArea_basic", "QScrollArea"},
    {"scrollAreaWidgetContents_basic", "QWidget"},
    {"verticalLayout_basic", "QVBoxLayout"},
    {"widget_grp_animation", "QWidget"},
    {"gridLayout_2", "QGridLayout"},
    {"horizontalLayout", "QHBoxLayout"},
    {"label_title_ani", "QLabel"},
    {"pushButton_ani_play", "QPushButton"},
    {"horizontalLayout_2", "QHBoxLayout"},
    {"horizontalLayout_ani_selector", "QHBoxLayout"},
    {"label_ani_clip", "QLabel"},
    {"comboBox_ani_clip", "QComboBox"},
    {"horizontalLayout_ani_loop", "QHBoxLayout"},
    {"checkBox_ani_loop", "QCheckBox"},
    {"horizontalLayout_ani_reverse", "QHBoxLayout"},
    {"checkBox_ani_reverse", "QCheckBox"},
    {"horizontalLayout_ani_progress", "QHBoxLayout"},
    {"label_ani_progress", "QLabel"},
    {"slider_ani_progress", "QSlider"},
    {"label_ani_progress_val", "QLabel"},
    {"horizontalLayout_ani_speed", "QHBoxLayout"},
    {"label_ani_speed", "QLabel"},
    {"slider_ani_speed", "QSlider"},
    {"label_ani_speed_val", "QLabel"},
    {"widget_grp_camera", "QWidget"},
    {"gridLayout_3", "QGridLayout"},
    {"horizontalLayout_3", "QHBoxLayout"},
    {"label_title_camera", "QLabel"},
    {"pushButton_camera_reset", "QPushButton"},
    {"horizontalLayout_camera_up", "QHBoxLayout"},
    {"label_camera_up", "QLabel"},
    {"comboBox_camera_up", "QComboBox"},
    {"widget_camera_preset", "QWidget"},
    {"horizontalLayout_camera_preset", "QHBoxLayout"},
    {"label_camera_preset", "QLabel"},
    {"comboBox_camera_preset", "QComboBox"},
    {"gridLayout_camera_views", "QGridLayout"},
    {"pushButton_camera_font", "QPushButton"},
    {"pushButton_camera_back", "QPushButton"},
    {"pushButton_camera_left", "QPushButton"},
    {"pushButton_camera_right", "QPushButton"},
    {"pushButton_camera_top", "QPushButton"},
    {"pushButton_camera_btm", "QPushButton"},
    {"horizontalLayout_camera_projection", "QHBoxLayout"},
    {"checkBox_camera_orthographic", "QCheckBox"},
    {"widget_grp_display", "QWidget"},
    {"gridLayout_4", "QGridLayout"},
    {"horizontalLayout_5", "QHBoxLayout"},
    {"label_title_display", "QLabel"},
    {"pushButton_display_reset", "QPushButton"},
    {"horizontalLayout_7", "QHBoxLayout"},
    {"checkBox_display_axis", "QCheckBox"},
    {"horizontalLayout_7b", "QHBoxLayout"},
    {"checkBox_display_grid", "QCheckBox"},
    {"horizontalLayout_8", "QHBoxLayout"},
    {"checkBox_display_edge", "QCheckBox"},
    {"horizontalLayout_10", "QHBoxLayout"},
    {"label_display_point_sprites", "QLabel"},
    {"comboBox_display_point_sprites", "QComboBox"},
    {"horizontalLayout_display_scalar_bar", "QHBoxLayout"},
    {"checkBox_display_scalar_bar", "QCheckBox"},
    {"horizontalLayout_9", "QHBoxLayout"},
    {"checkBox_display_fps", "QCheckBox"},
    {"horizontalLayout_6", "QHBoxLayout"},
    {"checkBox_display_metadata", "QCheckBox"},
    {"widget_grp_scene", "QWidget"},
    {"gridLayout_scene", "QGridLayout"},
    {"horizontalLayout_scene_header", "QHBoxLayout"},
    {"label_title_scene", "QLabel"},
    {"pushButton_scene_reset", "QPushButton"},
    {"widget_scene_content", "QWidget"},
    {"verticalLayout_scene", "QVBoxLayout"},
    {"treeWidget_scene", "SceneTreeWidget"},
    {"tab_more", "QWidget"},
    {"verticalLayout_tab_more", "QVBoxLayout"},
    {"scrollArea_more", "QScrollArea"},
    {"scrollAreaWidgetContents_more", "QWidget"},
    {"verticalLayout_more", "QVBoxLayout"},
    {"widget_grp_render", "QWidget"},
    {"gridLayout_render", "QGridLayout"},
    {"horizontalLayout_render_title", "QHBoxLayout"},
    {"label_title_render", "QLabel"},
    {"pushButton_render_reset", "QPushButton"},
    {"horizontalLayout_render_aa", "QHBoxLayout"},
    {"label_render_antialiasing", "QLabel"},
    {"comboBox_render_antialiasing", "QComboBox"},
    {"horizontalLayout_render_ao", "QHBoxLayout"},
    {"checkBox_render_ambient_occlusion", "QCheckBox"},
    {"horizontalLayout_render_tonemap", "QHBoxLayout"},
    {"checkBox_render_tone_mapping", "QCheckBox"},
    {"horizontalLayout_render_translucency", "QHBoxLayout"},
    {"label_render_blending", "QLabel"},
    {"comboBox_render_blending", "QComboBox"},
    {"horizontalLayout_render_opacity", "QHBoxLayout"},
    {"label_render_opacity", "QLabel"},
    {"slider_render_opacity", "QSlider"},
    {"label_render_opacity_val", "QLabel"},
    {"horizontalLayout_render_ambient", "QHBoxLayout"},
    {"checkBox_render_hdri_ambient", "QCheckBox"},
    {"horizontalLayout_render_skybox", "QHBoxLayout"},
    {"label_render_skybox", "QLabel"},
    {"comboBox_render_skybox", "QComboBox"},
    {"widget_render_blur", "QWidget"},
    {"horizontalLayout_render_blur", "QHBoxLayout"},
    {"label_render_blur_coc", "QLabel"},
    {"slider_render_blur_coc", "QSlider"},
    {"label_render_blur_coc_val", "QLabel"},
    {"widget_render_grid_reflection", "QWidget"},
    {"horizontalLayout_render_grid_reflection", "QHBoxLayout"},
    {"label_render_grid_reflection", "QLabel"},
    {"slider_render_grid_reflection", "QSlider"},
    {"label_render_grid_reflection_val", "QLabel"},
    {"horizontalLayout_render_volume", "QHBoxLayout"},
    {"checkBox_render_volume", "QCheckBox"},
    {"widget_grp_inspect", "QWidget"},
    {"gridLayout_inspect", "QGridLayout"},
    {"horizontalLayout_inspect_header", "QHBoxLayout"},
    {"label_title_inspect", "QLabel"},
    {"pushButton_inspect_reset", "QPushButton"},
    {"widget_inspect_content", "QWidget"},
    {"verticalLayout_inspect", "QVBoxLayout"},
    {"horizontalLayout_inspect_coloring", "QHBoxLayout"},
    {"label_inspect_coloring", "QLabel"},
    {"comboBox_inspect_coloring", "QComboBox"},
    {"horizontalLayout_inspect_backface", "QHBoxLayout"},
    {"label_inspect_backface", "QLabel"},
    {"comboBox_inspect_backface", "QComboBox"},
    {"checkBox_inspect_unlit", "QCheckBox"},
    {"checkBox_inspect_checkerboard", "QCheckBox"},
    {"checkBox_inspect_normals", "QCheckBox"},
    {"tab_keys", "QWidget"},
    {"verticalLayout_tab_keys", "QVBoxLayout"},
    {"scrollArea_keys", "QScrollArea"},
    {"scrollAreaWidgetContents_keys", "QWidget"},
    {"verticalLayout_keys_page", "QVBoxLayout"},
    {"widget_grp_keys", "QWidget"},
    {"gridLayout_5", "QGridLayout"},
    {"horizontalLayout_keys_header", "QHBoxLayout"},
    {"label_title_keys", "QLabel"},
    {"widget_keys_content", "QWidget"},
    {"verticalLayout_keys", "QVBoxLayout"},
    {"label_keys", "QLabel"},
};

// Labels, buttons and check boxes with the text the form gives them.
constexpr std::pair<const char *, const char *> formTexts[] = {
    {"label_title_ani", "Animation"},
    {"pushButton_ani_play", ""},
    {"label_ani_clip", "Clip"},
    {"checkBox_ani_loop", "Loop Playback"},
    {"checkBox_ani_reverse", "Reverse"},
    {"label_ani_progress", "Progress"},
    {"label_ani_progress_val", "0.0 / 0.0"},
    {"label_ani_speed", "Speed"},
    {"label_ani_speed_val", "1.0x"},
    {"label_title_camera", "Camera"},
    {"pushButton_camera_reset", "Reset"},
    {"label_camera_up", "Up Axis"},
    {"label_camera_preset", "Preset"},
    {"pushButton_camera_font", "Front"},
    {"pushButton_camera_back", "Back"},
    {"pushButton_camera_left", "Left"},
    {"pushButton_camera_right", "Right"},
    {"pushButton_camera_top", "Top"},
    {"pushButton_camera_btm", "Bottom"},
    {"checkBox_camera_orthographic", "Orthographic"},
    {"label_title_display", "Display"},
    {"pushButton_display_reset", "Reset"},
    {"checkBox_display_axis", "Axis"},
    {"checkBox_display_grid", "Grid"},
    {"checkBox_display_edge", "Edge"},
    {"label_display_point_sprites", "Point Sprites"},
    {"checkBox_display_scalar_bar", "Scalar Bar"},
    {"checkBox_display_fps", "FPS"},
    {"checkBox_display_metadata", "Metadata"},
    {"label_title_scene", "Scene"},
    {"pushButton_scene_reset", "Reset"},
    {"label_title_render", "Render"},
    {"pushButton_render_reset", "Reset"},
    {"label_render_antialiasing", "Anti-Aliasing"},
    {"checkBox_render_ambient_occlusion", "Ambient Occlusion"},
    {"checkBox_render_tone_mapping", "Tone Mapping"},
    {"label_render_blending", "Blending"},
    {"label_render_opacity", "Opacity"},
    {"label_render_opacity_val", "100%"},
    {"checkBox_render_hdri_ambient", "Ambient Lighting"},
    {"label_render_skybox", "Skybox"},
    {"label_render_blur_coc", "Blur Amount"},
    {"label_render_blur_coc_val", "20"},
    {"label_render_grid_reflection", "Grid Reflect"},
    {"label_render_grid_reflection_val", "0%"},
    {"checkBox_render_volume", "Volume Rendering"},
    {"label_title_inspect", "Inspect"},
    {"pushButton_inspect_reset", "Reset"},
    {"label_inspect_coloring", "Coloring"},
    {"label_inspect_backface", "Backface"},
    {"checkBox_inspect_unlit", "Unlit"},
    {"checkBox_inspect_checkerboard", "Checkerboard"},
    {"checkBox_inspect_normals", "Normal Glyphs"},
    {"label_title_keys", "Keys"},
    {"label_keys", ""},
};

// Takes a QObject so that one table can mix labels, push buttons and check boxes. QLabel and
// QAbstractButton each have their own text() with no common base for it, so the two casts are
// tried in turn. A null object fails both casts and ends at the marker.
QString textOf(const QObject *object)
{
    if (auto *label = qobject_cast<const QLabel *>(object))
        return label->text();
    // QPushButton and QCheckBox both derive from QAbstractButton, so this one cast covers them.
    if (auto *button = qobject_cast<const QAbstractButton *>(object))
        return button->text();
    // The marker has to differ from an empty string. The rows for pushButton_ani_play and
    // label_keys expect "", and a missing object that returned "" would pass them.
    return QStringLiteral("<no text>");
}

// The spacer items of a layout, in order.
QList<QSpacerItem *> spacersOf(QLayout *layout)
{
    // The items stay owned by the layout, so the list must not be used after the form is gone or
    // the layout has changed.
    QList<QSpacerItem *> spacers;
    for (int i = 0; i < layout->count(); ++i) {
        // spacerItem() is null for an item that holds a widget or a nested layout. Nested layouts
        // are not searched, so the result covers the direct items of this layout.
        if (QSpacerItem *spacer = layout->itemAt(i)->spacerItem())
            spacers << spacer;
    }
    return spacers;
}

// A freshly built form for one test run. The generated code parents the objects to root, so they
// are destroyed with it, and the pointers in ui are valid just as long as the Form lives.
struct Form
{
    // Left without a name on purpose of the setup: the generated code names the widget only when
    // its objectName is still empty, and rootWidget() expects the name from the form.
    QWidget root;
    Ui_SidebarWnd ui;
    // Building happens in the constructor, so a test can read ui as soon as it has a Form. Before
    // setupUi() the pointers in ui are not set.
    Form() { ui.setupUi(&root); }

    template <typename T = QObject>
    T *find(const char *name) const
    {
        return root.findChild<T *>(QLatin1String(name));
    }
};

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data fills a table first, and the slot
// with the same name without that ending then runs once per row. Each run builds its own form, so
// rows and tests share no widgets and can be run singly.
class TestSidebarForm : public QObject
{
    Q_OBJECT

private slots:
    void rootWidget();
    void everyNameOnceWithItsClass_data();
    void everyNameOnceWithItsClass();
    void texts_data();
    void texts();
    void sliders_data();
    void sliders();
    void tabs();
    void checkStatesAndEmptyBoxes();
    void spacers_data();
    void spacers();
    void zeroMargins_data();
    void zeroMargins();
    void spacingAndKeysMargins();
    void expandingBoxes_data();
    void expandingBoxes();
    void rowsAndNesting();
    void sceneTreeAndKeysLabel();
};

// Checks what the form does to the widget passed in: its name, size and layout. The second half
// repeats the setup on a widget that was named beforehand.
void TestSidebarForm::rootWidget()
{
    Form form;
    QCOMPARE(form.root.objectName(), QStringLiteral("SidebarWnd"));
    // The root is not shown in this test, so no window system or user resize can have changed the
    // size given by the form.
    QCOMPARE(form.root.size(), QSize(223, 820));
    QCOMPARE(form.root.layout(), form.ui.gridLayout);
    // A count of 1 means that nothing sits beside the tab widget in the outer grid; the next check
    // then ties that single item to cell (0, 0).
    QCOMPARE(form.ui.gridLayout->count(), 1);
    QCOMPARE(form.ui.gridLayout->itemAtPosition(0, 0)->widget(), form.ui.tabWidget);

    // A widget that already has a name keeps it.
    QWidget named;
    // The name has to be set before setupUi(), which looks at objectName() while it runs.
    named.setObjectName(QStringLiteral("host_sidebar"));
    Ui_SidebarWnd ui;
    ui.setupUi(&named);
    QCOMPARE(named.objectName(), QStringLiteral("host_sidebar"));
}

void TestSidebarForm::everyNameOnceWithItsClass_data()
{
    // Columns must be added before the first row, and each row streams its values in the same
    // order and with the same types. QFETCH later asks for a column by this name.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    for (const Named &object : formObjects)
        QTest::newRow(object.name) << QString::fromLatin1(object.name) << QString::fromLatin1(object.className);
}

// Looks up by QObject, as widgets and layouts are both in the table. The search goes through all
// levels below root but leaves out root itself, which is why SidebarWnd has no entry.
void TestSidebarForm::everyNameOnceWithItsClass()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    Form form;
    const QList<QObject *> matches = form.root.findChildren<QObject *>(name);
    // This has to come before first(), which needs a list that is not empty. A failing QCOMPARE
    // returns from the test, so zero matches stop here, and so do two objects with the same name.
    QCOMPARE(matches.size(), 1);
    QCOMPARE(QString::fromLatin1(matches.first()->metaObject()->className()), className);
}

void TestSidebarForm::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Both strings go through fromLatin1, so the entries of formTexts have to stay within Latin-1.
    // The "%" and "/" in the value labels are plain ASCII.
    for (const auto &[name, text] : formTexts)
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(text);
}

void TestSidebarForm::texts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    Form form;
    // The lookup result is passed on unchecked because textOf() turns null into its marker, which
    // no row expects. A missing object therefore shows up as a text mismatch.
    QCOMPARE(textOf(form.root.findChild<QObject *>(name)), text);
}

// The start values match the texts that formTexts expects of the labels beside them: opacity 100
// goes with "100%", blur 20 with "20" and grid reflection 0 with "0%". Changing a start value in
// the form usually means changing both tables.
void TestSidebarForm::sliders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    // The name is a bare literal here; QtTest's stream operator for const char * stores it as a
    // QString, which is what the column requires.
    QTest::newRow("progress") << "slider_ani_progress" << 0 << 1000 << 0;
    QTest::newRow("speed") << "slider_ani_speed" << 10 << 400 << 100;
    QTest::newRow("opacity") << "slider_render_opacity" << 0 << 100 << 100;
    QTest::newRow("blur") << "slider_render_blur_coc" << 0 << 100 << 20;
    QTest::newRow("grid reflection") << "slider_render_grid_reflection" << 0 << 100 << 0;
}

void TestSidebarForm::sliders()
{
    QFETCH(QString, name);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    Form form;
    auto *slider = form.root.findChild<QSlider *>(name);
    // Guards the calls below against a null pointer when the name is missing or belongs to an
    // object that is not a QSlider.
    QVERIFY(slider);
    QCOMPARE(slider->orientation(), Qt::Horizontal);
    QCOMPARE(slider->minimum(), minimum);
    QCOMPARE(slider->maximum(), maximum);
    // A slider clamps its value to the range in force when the value is set. A new QSlider ends at
    // 99, so the speed slider's 100 would become 99 if the form set the value before the maximum
    // of 400.
    QCOMPARE(slider->value(), value);
    // The two steps are compared with a fresh QSlider instead of fixed numbers. The rule is that
    // the form leaves them at Qt's defaults, whatever those are.
    QCOMPARE(slider->singleStep(), QSlider().singleStep());
    QCOMPARE(slider->pageStep(), QSlider().pageStep());
}

// Checks the tabs from the outside in: the bar with its titles and tips, then the scroll area in
// each page, then the contents widget in each scroll area.
void TestSidebarForm::tabs()
{
    Form form;
    QTabWidget *tabs = form.ui.tabWidget;
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->currentIndex(), 0);
    // These three arrays, and the two further down, are read with the same index. A tab that is
    // added or moved has to change in all of them, as well as in the count above and the loop
    // limits.
    const QWidget *pages[] = {form.ui.tab_basic, form.ui.tab_more, form.ui.tab_keys};
    const char *titles[] = {"Basic", "More", "Keys"};
    const char *tips[] = {"Most used controls", "Render and inspection controls", "Keyboard and mouse shortcuts"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(tabs->widget(i), pages[i]);
        QCOMPARE(tabs->tabText(i), QString::fromLatin1(titles[i]));
        QCOMPARE(tabs->tabToolTip(i), QString::fromLatin1(tips[i]));
    }
    const QScrollArea *areas[] = {form.ui.scrollArea_basic, form.ui.scrollArea_more, form.ui.scrollArea_keys};
    const QWidget *contents[] = {form.ui.scrollAreaWidgetContents_basic, form.ui.scrollAreaWidgetContents_more,
                                 form.ui.scrollAreaWidgetContents_keys};
    for (int i = 0; i < 3; ++i) {
        // With widgetResizable off, the contents widget would keep its own size instead of
        // following the viewport, and the groups would not widen with the sidebar.
        QVERIFY(areas[i]->widgetResizable());
        QCOMPARE(areas[i]->widget(), contents[i]);
        // The scroll area has to be the single item of the page, so no control can sit outside the
        // scrolled part.
        QCOMPARE(pages[i]->layout()->count(), 1);
        QCOMPARE(pages[i]->layout()->itemAt(0)->widget(), areas[i]);
    }
}

void TestSidebarForm::checkStatesAndEmptyBoxes()
{
    Form form;
    QVERIFY(form.ui.checkBox_display_axis->isChecked());
    QVERIFY(form.ui.checkBox_display_grid->isChecked());
    // Goes through the check boxes found in the form, not a list of names. A new box that starts
    // checked fails here until it is added to the exceptions, and the message gives its name.
    for (QCheckBox *box : form.root.findChildren<QCheckBox *>()) {
        if (box != form.ui.checkBox_display_axis && box != form.ui.checkBox_display_grid)
            QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
    }
    // The form itself puts no entries into the combo boxes. An entry added to one in the form
    // fails here under the name of that box.
    for (QComboBox *box : form.root.findChildren<QComboBox *>())
        QVERIFY2(box->count() == 0, qPrintable(box->objectName()));
}

void TestSidebarForm::spacers_data()
{
    QTest::addColumn<QString>("layout");
    // Widgets, nested layouts and spacers all count. For example, verticalLayout_basic has its
    // four groups at 0 to 3, so its spacer is at 4; adding a group there moves the spacer to 5 and
    // this table must follow.
    QTest::addColumn<int>("position"); // index among the layout's items
    QTest::addColumn<QSize>("size");
    // True for a spacer that stretches sideways, false for one that stretches downwards. The test
    // derives both size policies from this one flag.
    QTest::addColumn<bool>("horizontal");

    QTest::newRow("animation header") << "horizontalLayout" << 1 << QSize(40, 20) << true;
    QTest::newRow("animation row 1") << "horizontalLayout_2" << 0 << QSize(40, 20) << true;
    QTest::newRow("camera header") << "horizontalLayout_3" << 1 << QSize(40, 20) << true;
    QTest::newRow("display header") << "horizontalLayout_5" << 1 << QSize(40, 20) << true;
    QTest::newRow("scene header") << "horizontalLayout_scene_header" << 1 << QSize(20, 20) << true;
    QTest::newRow("render header") << "horizontalLayout_render_title" << 1 << QSize(40, 20) << true;
    QTest::newRow("inspect header") << "horizontalLayout_inspect_header" << 1 << QSize(20, 20) << true;
    QTest::newRow("keys header") << "horizontalLayout_keys_header" << 1 << QSize(20, 20) << true;
    // The three page-end spacers take up spare height below the last group, which keeps the groups
    // together at the top of the page.
    QTest::newRow("basic page end") << "verticalLayout_basic" << 4 << QSize(20, 40) << false;
    QTest::newRow("more page end") << "verticalLayout_more" << 2 << QSize(20, 40) << false;
    QTest::newRow("keys page end") << "verticalLayout_keys_page" << 1 << QSize(20, 180) << false;
}

void TestSidebarForm::spacers()
{
    QFETCH(QString, layout);
    QFETCH(int, position);
    QFETCH(QSize, size);
    QFETCH(bool, horizontal);
    Form form;
    // Layouts are QObjects with names too, and the search is recursive, so a header row nested
    // inside a group's grid is found the same way as a page's own layout.
    auto *box = form.root.findChild<QLayout *>(layout);
    QVERIFY(box);
    QSpacerItem *spacer = box->itemAt(position)->spacerItem();
    // Null here means that the item at this position is a widget or a layout, so the order within
    // the row has changed.
    QVERIFY(spacer);
    QCOMPARE(spacer->sizeHint(), size);
    const QSizePolicy policy = spacer->sizePolicy();
    // Along its own direction the spacer is Expanding, and across it is Minimum. For "camera
    // header" the flag is true, giving Expanding by Minimum; for "more page end" it is false and
    // the two swap.
    QCOMPARE(policy.horizontalPolicy(), horizontal ? QSizePolicy::Expanding : QSizePolicy::Minimum);
    QCOMPARE(policy.verticalPolicy(), horizontal ? QSizePolicy::Minimum : QSizePolicy::Expanding);
    // One spacer was already checked at its position, so a total of 1 rules out a second that
    // would share the free space with it.
    QCOMPARE(spacersOf(box).size(), 1);
}

// A layout installed on a widget takes its margins from the style unless it is given its own.
// These have to be set to zero explicitly, or the result would vary with the platform style.
void TestSidebarForm::zeroMargins_data()
{
    QTest::addColumn<QString>("layout");
    for (const char *name : {"verticalLayout_tab_basic", "verticalLayout_tab_more", "verticalLayout_tab_keys",
                             "horizontalLayout_camera_preset", "verticalLayout_scene", "horizontalLayout_render_blur",
                             "horizontalLayout_render_grid_reflection", "verticalLayout_inspect"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestSidebarForm::zeroMargins()
{
    QFETCH(QString, layout);
    Form form;
    auto *box = form.root.findChild<QLayout *>(layout);
    QVERIFY(box);
    QCOMPARE(box->contentsMargins(), QMargins(0, 0, 0, 0));
}

void TestSidebarForm::spacingAndKeysMargins()
{
    Form form;
    // Like margins, spacing that is not set comes from the style, so these fixed numbers hold just
    // because the form sets them.
    QCOMPARE(form.ui.horizontalLayout_scene_header->spacing(), 6);
    QCOMPARE(form.ui.horizontalLayout_inspect_header->spacing(), 6);
    QCOMPARE(form.ui.horizontalLayout_keys_header->spacing(), 6);
    QCOMPARE(form.ui.verticalLayout_keys->spacing(), 4);
    // QMargins takes left, top, right, bottom, so this is an indent of 4 on the left and nothing
    // on the other sides.
    QCOMPARE(form.ui.verticalLayout_keys->contentsMargins(), QMargins(4, 0, 0, 0));
    // The minimum width keeps the value label from getting narrower than 56 pixels when its text
    // is short. The height of 0 sets no minimum of its own.
    QCOMPARE(form.ui.label_ani_progress_val->minimumSize(), QSize(56, 0));
    QCOMPARE(form.ui.label_ani_speed_val->minimumSize(), QSize(40, 0));
}

// Two groups of combo boxes: those the form gives an Expanding width, and those it leaves with the
// policy of an ordinary QComboBox.
void TestSidebarForm::expandingBoxes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expanding");
    for (const char *name : {"comboBox_display_point_sprites", "comboBox_render_antialiasing", "comboBox_render_blending",
                             "comboBox_render_skybox", "comboBox_inspect_coloring", "comboBox_inspect_backface"})
        QTest::newRow(name) << QString::fromLatin1(name) << true;
    for (const char *name : {"comboBox_ani_clip", "comboBox_camera_up", "comboBox_camera_preset"})
        QTest::newRow(name) << QString::fromLatin1(name) << false;
}

void TestSidebarForm::expandingBoxes()
{
    QFETCH(QString, name);
    QFETCH(bool, expanding);
    Form form;
    auto *box = form.root.findChild<QComboBox *>(name);
    QVERIFY(box);
    const QSizePolicy policy = box->sizePolicy();
    if (expanding) {
        QCOMPARE(policy.horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(policy.verticalPolicy(), QSizePolicy::Fixed);
    } else {
        // Compares the whole policy with that of a fresh QComboBox. Equality also covers stretch
        // factors and control type, so this is stricter than the two checks above.
        QCOMPARE(policy, QComboBox().sizePolicy());
    }
}

void TestSidebarForm::rowsAndNesting()
{
    Form form;
    // Returns the layout item, and the caller picks widget() or layout(). The accessor is part of
    // the check: if a row changes from one kind to the other, the accessor gives null and the
    // comparison fails.
    const auto rowLayoutOf = [](QGridLayout *grid, int row) { return grid->itemAtPosition(row, 0); };
    // Group grids are one column wide; rows hold the layouts or widgets in form order.
    QCOMPARE(form.ui.gridLayout_2->columnCount(), 1);
    // One header row and six control rows. Counted from 0 in the order of formObjects,
    // horizontalLayout is row 0 and horizontalLayout_ani_progress is row 5, as the next check
    // expects.
    QCOMPARE(form.ui.gridLayout_2->rowCount(), 7);
    QCOMPARE(rowLayoutOf(form.ui.gridLayout_2, 5)->layout(), form.ui.horizontalLayout_ani_progress);
    QCOMPARE(form.ui.gridLayout_3->rowCount(), 5);
    // This row is a widget around its layout, not a bare layout. A widget can be hidden as a
    // whole, together with the label and combo box in it, while a QLayout has no such switch.
    QCOMPARE(rowLayoutOf(form.ui.gridLayout_3, 2)->widget(), form.ui.widget_camera_preset);
    QCOMPARE(rowLayoutOf(form.ui.gridLayout_3, 3)->layout(), form.ui.gridLayout_camera_views);
    QCOMPARE(form.ui.gridLayout_4->rowCount(), 8);
    QCOMPARE(form.ui.gridLayout_render->rowCount(), 11);
    // Title, anti-aliasing, ambient occlusion, tone mapping, blending, opacity, ambient lighting
    // and skybox take rows 0 to 7, so the blur row is 8. A row inserted above it shifts both this
    // index and the next.
    QCOMPARE(rowLayoutOf(form.ui.gridLayout_render, 8)->widget(), form.ui.widget_render_blur);
    QCOMPARE(rowLayoutOf(form.ui.gridLayout_render, 9)->widget(), form.ui.widget_render_grid_reflection);
    QCOMPARE(rowLayoutOf(form.ui.gridLayout_scene, 1)->widget(), form.ui.widget_scene_content);
    QCOMPARE(rowLayoutOf(form.ui.gridLayout_inspect, 1)->widget(), form.ui.widget_inspect_content);
    QCOMPARE(rowLayoutOf(form.ui.gridLayout_5, 1)->widget(), form.ui.widget_keys_content);

    QGridLayout *views = form.ui.gridLayout_camera_views;
    // Laid out as on screen, with opposite views side by side in one row. The loops below use the
    // array indexes directly as grid row and column.
    const QPushButton *grid[3][2] = {{form.ui.pushButton_camera_font, form.ui.pushButton_camera_back},
                                     {form.ui.pushButton_camera_left, form.ui.pushButton_camera_right},
                                     {form.ui.pushButton_camera_top, form.ui.pushButton_camera_btm}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 2; ++column)
            QCOMPARE(views->itemAtPosition(row, column)->widget(), grid[row][column]);
    }

    // Page order of the groups.
    QCOMPARE(form.ui.verticalLayout_basic->itemAt(0)->widget(), form.ui.widget_grp_animation);
    // The indexes here and the positions in spacers_data() describe the same layouts, so
    // reordering or adding groups affects both.
    QCOMPARE(form.ui.verticalLayout_basic->itemAt(1)->widget(), form.ui.widget_grp_camera);
    QCOMPARE(form.ui.verticalLayout_basic->itemAt(2)->widget(), form.ui.widget_grp_display);
    QCOMPARE(form.ui.verticalLayout_basic->itemAt(3)->widget(), form.ui.widget_grp_scene);
    QCOMPARE(form.ui.verticalLayout_more->itemAt(0)->widget(), form.ui.widget_grp_render);
    QCOMPARE(form.ui.verticalLayout_more->itemAt(1)->widget(), form.ui.widget_grp_inspect);
    QCOMPARE(form.ui.verticalLayout_keys_page->itemAt(0)->widget(), form.ui.widget_grp_keys);

    QVBoxLayout *inspect = form.ui.verticalLayout_inspect;
    // Two rows that are layouts, then three check boxes placed directly in the column, which puts
    // the normals box last at index 4.
    QCOMPARE(inspect->count(), 5);
    QCOMPARE(inspect->itemAt(0)->layout(), form.ui.horizontalLayout_inspect_coloring);
    QCOMPARE(inspect->itemAt(1)->layout(), form.ui.horizontalLayout_inspect_backface);
    QCOMPARE(inspect->itemAt(4)->widget(), form.ui.checkBox_inspect_normals);
}

void TestSidebarForm::sceneTreeAndKeysLabel()
{
    Form form;
    QTreeWidget *tree = form.ui.treeWidget_scene;
    QCOMPARE(tree->columnCount(), 1);
    // The header text is set even though the header is hidden, so it is checked apart from its
    // visibility.
    QCOMPARE(tree->headerItem()->text(0), QStringLiteral("Node"));
    QVERIFY(tree->isHeaderHidden());
    QCOMPARE(tree->indentation(), 14);

    QLabel *keys = form.ui.label_keys;
    QVERIFY(keys->wordWrap());
    // The flags must match exactly. Text can be selected with the mouse, but the form does not
    // turn on keyboard selection or clickable links.
    QCOMPARE(keys->textInteractionFlags(), Qt::TextSelectableByMouse);
}

// Widgets need a QApplication, and QTEST_MAIN creates one when the widgets module is in use. The
// .moc include below is needed because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_MAIN(TestSidebarForm)
#include "tst_sidebarform.moc"
