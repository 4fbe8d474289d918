#pragma once
// A document tab's button on the tab strip: 125 x 28 points, the tab image ("activeTab"
// or "inactiveTab"), the document's name in a small label and a delete button that
// shows while the mouse is over the tab.
#include <QAbstractButton>
#include <QPixmap>

class QLabel;
class QToolButton;
class PXCustomTabViewItem;

class PXCustomTabViewItemDelegate {
public:
    virtual ~PXCustomTabViewItemDelegate() = default;
    // The tab's delete button was pressed.
    virtual void customTabViewItemDidSelectDelete(PXCustomTabViewItem* button) = 0;
};

class PXCustomTabViewItem : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 125;
    static constexpr int kHeight = 28;

    explicit PXCustomTabViewItem(QWidget* parent = nullptr);
    ~PXCustomTabViewItem() override;

    // The label's text (cut at its tail when it does not fit) and the tool tip.
    void setStringValue(const QString& text);
    QString stringValue() const { return m_text; }
    // -1 hides the button; any other slot moves it to x = slot x 110.
    void setViewIndex(qint64 slot);
    qint64 viewIndex() const { return m_viewIndex; }
    qint64 index() const { return m_index; }
    void setIndex(qint64 index) { m_index = index; }
    void setActive(bool active);
    bool isActive() const { return m_active; }
    void selectDelete();

    PXCustomTabViewItemDelegate* delegate() const { return m_delegate; }
    void setDelegate(PXCustomTabViewItemDelegate* delegate) { m_delegate = delegate; }
    QLabel* textLabel() const { return m_textLabel; }
    QToolButton* deleteButton() const { return m_deleteButton; }

    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QLabel* m_textLabel;
    QToolButton* m_deleteButton;
    PXCustomTabViewItemDelegate* m_delegate = nullptr;
    QString m_text;
    QPixmap m_image;
    qint64 m_index = 0;
    qint64 m_viewIndex = -1;
    bool m_active = false;
};

// The document tabs' button: keeps the document's path (or new-document name).
class PXResultTabButton : public PXCustomTabViewItem {
    Q_OBJECT
public:
    using PXCustomTabViewItem::PXCustomTabViewItem;
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString& path) { m_filePath = path; }

private:
    QString m_filePath;
};
