#pragma once
// The modal information window: the agent's version and the day of the last
// reference-database download.
#include <QWidget>

class QLabel;
class QPushButton;

class PXAgentInfoWindowController : public QWidget {
    Q_OBJECT
public:
    explicit PXAgentInfoWindowController(QWidget* parent = nullptr);

    // Fills the labels: the application's version and "lastUpdateDate" (empty when
    // the key is absent).
    void windowDidLoad();
    // The confirm button: closes the window and ends its modal run.
    void close();

    QLabel* versionLabel() const { return m_versionLabel; }
    QLabel* updatedDateLabel() const { return m_updatedDateLabel; }
    QPushButton* confirmButton() const { return m_confirmButton; }

    // Builds the window and runs it application-modal; answers the modal result.
    static int runModal(QWidget* parent);

private:
    QLabel* m_versionLabel;
    QLabel* m_updatedDateLabel;
    QPushButton* m_confirmButton;
};
