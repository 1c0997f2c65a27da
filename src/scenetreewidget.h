// The sidebar's node tree: a flat, transparent QTreeWidget whose check boxes
// and branch triangles are drawn and hit-tested here, scaled by one factor.
#pragma once

#include <QPolygonF>
#include <QTreeWidget>

class SceneCheckDelegate;

class SceneTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit SceneTreeWidget(QWidget *parent = nullptr);
    ~SceneTreeWidget() override;

    // Values that are not above 0 count as 1; the delegate gets the same value.
    void setDpr(double dpr);
    double dpr() const { return m_dpr; }

    // Height reported by the size hints and imposed as fixed height; negative counts as 0.
    void setTargetHeight(int height);
    int targetHeight() const { return m_targetHeight; }

    // Makes the Base and Window colours of the tree and its viewport transparent again.
    void ensureTransparentBackground();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The closed triangle drawn for an item with children: pointing down when
    // expanded, right when collapsed, centred in the last `indentation` pixels of
    // `branchRect`.
    static QPolygonF branchTriangle(const QRect &branchRect, int indentation, double dpr,
                                    bool expanded);

    // The text with every line or paragraph break replaced by a space.
    static QString singleLineText(const QString &text);

protected:
    void changeEvent(QEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;

private:
    double m_dpr = 1.0;
    int m_targetHeight = 0;
    bool m_applyingPalette = false;
    SceneCheckDelegate *m_delegate = nullptr;
};
