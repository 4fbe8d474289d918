#include "platform/ui/DialogService.h"

#include "platform/ui/ModalSession.h"
#include "platform/ui/QtDialogService.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QThread>

#include <atomic>

namespace platform::ui {

namespace {

std::atomic<DialogService*> g_installed{nullptr};

QMessageBox::Icon iconFor(AlertStyle style)
{
    switch (style) {
    case AlertStyle::Informational:
        return QMessageBox::Information;
    case AlertStyle::Critical:
        return QMessageBox::Critical;
    case AlertStyle::Warning:
        break;
    }
    return QMessageBox::Warning;
}

// A message box whose buttons stand in the given order; the first is the default and
// the cancel button (see Alert) answers Esc and the window's close button. Without a
// cancel button both do nothing: the alert ends through a button.
QMessageBox* makeAlertBox(const Alert& alert, QWidget* parent, QList<QAbstractButton*>* buttons)
{
    auto* box = new QMessageBox(iconFor(alert.style), QString(), alert.message, QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(alert.informativeText);
    for (const QString& text : alertButtons(alert))
        buttons->append(box->addButton(text, QMessageBox::ActionRole));
    box->setDefaultButton(qobject_cast<QPushButton*>(buttons->first()));
    if (const int cancel = alertCancelButton(alert); cancel >= 0)
        box->setEscapeButton(buttons->at(cancel));
    return box;
}

int answerOf(QMessageBox* box, const QList<QAbstractButton*>& buttons)
{
    const qsizetype i = buttons.indexOf(box->clickedButton());
    // Only the escape button ends a box without a click, and it counts as clicked.
    return kAlertFirstButtonReturn + int(i < 0 ? 0 : i);
}

// A directory whose extension is one of the panel's types counts as a file, and a
// directory is accepted where the panel allows directories beside files.
class PanelDialog : public QFileDialog {
public:
    PanelDialog(QWidget* parent, const QString& title, const QString& directory)
        : QFileDialog(parent, title, directory)
    {
        setOption(QFileDialog::DontUseNativeDialog);
    }
    QStringList packageTypes;
    bool acceptsDirectories = false;

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (fileMode() != QFileDialog::Directory && fileMode() != QFileDialog::AnyFile && !files.isEmpty()) {
            bool allChoosable = true;
            for (const QString& f : files) {
                const QFileInfo info(f);
                if (!info.isDir() || !(acceptsDirectories || packageTypes.contains(info.suffix()))) {
                    allChoosable = false;
                    break;
                }
            }
            if (allChoosable) {
                m_chosen = files;
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }
    // The chosen paths as typed or listed: local paths, never decoded from a URL.
    QStringList chosen() const
    {
        if (result() != QDialog::Accepted)
            return {};
        return m_chosen.isEmpty() ? selectedFiles() : m_chosen;
    }

private:
    QStringList m_chosen;
};

PanelDialog* makeOpenDialog(const OpenPanel& panel, QWidget* parent)
{
    auto* dlg = new PanelDialog(parent, panel.title, panel.directory);
    dlg->setAcceptMode(QFileDialog::AcceptOpen);
    if (panel.canChooseDirectories && !panel.canChooseFiles) {
        dlg->setFileMode(QFileDialog::Directory);
        dlg->setOption(QFileDialog::ShowDirsOnly);
    } else {
        dlg->setFileMode(panel.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dlg->acceptsDirectories = panel.canChooseDirectories;
        dlg->packageTypes = panel.fileTypes;
        if (!panel.fileTypes.isEmpty())
            dlg->setNameFilter(nameFilterFor(panel.fileTypes));
    }
    if (!panel.canCreateDirectories)
        dlg->setOption(QFileDialog::ReadOnly);
    if (!panel.prompt.isEmpty())
        dlg->setLabelText(QFileDialog::Accept, panel.prompt);
    return dlg;
}

PanelDialog* makeSaveDialog(const SavePanel& panel, QWidget* parent)
{
    auto* dlg = new PanelDialog(parent, panel.title, panel.directory);
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    dlg->setFileMode(QFileDialog::AnyFile);
    if (!panel.fileTypes.isEmpty()) {
        dlg->setNameFilter(nameFilterFor(panel.fileTypes));
        dlg->setDefaultSuffix(panel.fileTypes.first());
    }
    if (!panel.fileName.isEmpty())
        dlg->selectFile(panel.fileName);
    if (!panel.prompt.isEmpty())
        dlg->setLabelText(QFileDialog::Accept, panel.prompt);
    return dlg;
}

QtDialogService& qtService()
{
    static QtDialogService service;
    return service;
}

} // namespace

DialogService& dialogs()
{
    DialogService* s = g_installed.load();
    return s ? *s : qtService();
}

void setDialogService(DialogService* service)
{
    g_installed.store(service);
}

DialogService* installedDialogService()
{
    return g_installed.load();
}

QStringList alertButtons(const Alert& alert)
{
    return alert.buttons.isEmpty() ? QStringList{QStringLiteral("확인")} : alert.buttons;
}

int alertCancelButton(const Alert& alert)
{
    const QStringList buttons = alertButtons(alert);
    if (buttons.size() == 1)
        return 0;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const QString& b = buttons.at(i);
        if (b == QStringLiteral("취소") || b.endsWith(QStringLiteral("(취소)")))
            return int(i);
    }
    return -1;
}

QString nameFilterFor(const QStringList& fileTypes)
{
    QStringList patterns;
    for (const QString& t : fileTypes)
        patterns << QStringLiteral("*.") + t;
    return patterns.isEmpty() ? QString() : QStringLiteral("(%1)").arg(patterns.join(u' '));
}

namespace {

// Runs `call` on the GUI thread later, unless `parent` is destroyed first.
void postAnswer(QWidget* parent, std::function<void()> call)
{
    QObject* context = parent ? static_cast<QObject*>(parent) : qApp;
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

} // namespace

void DialogService::beginOpenPanel(const OpenPanel& panel, QWidget* parent,
                                   std::function<void(const QStringList&)> completion)
{
    postAnswer(parent, [paths = runOpenPanel(panel, parent), completion = std::move(completion)] { completion(paths); });
}

void DialogService::beginSavePanel(const SavePanel& panel, QWidget* parent,
                                   std::function<void(const QString&)> completion)
{
    postAnswer(parent, [path = runSavePanel(panel, parent), completion = std::move(completion)] { completion(path); });
}

bool DialogService::runPrintPanel(const PrintPanel&, QPrinter*, QWidget*)
{
    return false;
}

QString DialogService::defaultPrinterName()
{
    return {};
}

int QtDialogService::runAlert(const Alert& alert, QWidget* parent)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    QList<QAbstractButton*> buttons;
    QPointer<QMessageBox> box = makeAlertBox(alert, parent, &buttons);
    box->setWindowModality(Qt::ApplicationModal);
    box->exec();
    if (!box)
        return kAlertFirstButtonReturn;
    const int answer = answerOf(box, buttons);
    delete box.data();
    // Without a window manager nobody gives the focus back once the alert goes, and
    // the parent's shortcuts (Ctrl+Q) would reach nothing until a click.
    if (parent && parent->window()->isVisible())
        parent->window()->activateWindow();
    return answer;
}

void QtDialogService::beginSheet(const Alert& alert, QWidget* parent, std::function<void(int)> completion)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    QList<QAbstractButton*> buttons;
    QMessageBox* box = makeAlertBox(alert, parent, &buttons);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QDialog::finished, box, [box, buttons, completion = std::move(completion)] {
        if (completion)
            completion(answerOf(box, buttons));
    });
    box->open(); // window-modal on its parent
}

namespace {

// Runs a panel application-modal; the paths chosen, empty when cancelled.
QStringList execPanel(PanelDialog* panel)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    QPointer<PanelDialog> dlg = panel;
    dlg->exec();
    if (!dlg)
        return {};
    const QStringList paths = dlg->chosen();
    delete dlg.data();
    return paths;
}

// Opens a panel window-modal on its parent; `chosen` gets its paths once it is answered.
void openPanelSheet(PanelDialog* dlg, std::function<void(const QStringList&)> chosen)
{
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dlg, &QDialog::finished, dlg, [dlg, chosen = std::move(chosen)] { chosen(dlg->chosen()); });
    dlg->open();
}

} // namespace

QStringList QtDialogService::runOpenPanel(const OpenPanel& panel, QWidget* parent)
{
    return execPanel(makeOpenDialog(panel, parent));
}

QString QtDialogService::runSavePanel(const SavePanel& panel, QWidget* parent)
{
    return execPanel(makeSaveDialog(panel, parent)).value(0);
}

void QtDialogService::beginOpenPanel(const OpenPanel& panel, QWidget* parent,
                                     std::function<void(const QStringList&)> completion)
{
    openPanelSheet(makeOpenDialog(panel, parent), [completion = std::move(completion)](const QStringList& paths) {
        if (completion)
            completion(paths);
    });
}

void QtDialogService::beginSavePanel(const SavePanel& panel, QWidget* parent,
                                     std::function<void(const QString&)> completion)
{
    openPanelSheet(makeSaveDialog(panel, parent), [completion = std::move(completion)](const QStringList& paths) {
        if (completion)
            completion(paths.value(0));
    });
}

int QtDialogService::runModalWindow(QWidget* window, int closeAnswer)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    if (!window)
        return closeAnswer;
    const Qt::WindowModality previous = window->windowModality();
    if (window->isVisible())
        window->hide(); // a modality change takes effect at the next show
    window->setWindowModality(Qt::ApplicationModal);

    QEventLoop loop;
    ModalSession session(window, closeAnswer, [&loop] { loop.quit(); });
    window->show();
    window->raise();
    window->activateWindow();
    if (!session.isFinished())
        loop.exec(QEventLoop::DialogExec);
    if (QWidget* w = session.window()) {
        w->hide();
        w->setWindowModality(previous);
    }
    return session.answer();
}

void QtDialogService::stopModal(QWidget* window, int answer)
{
    ModalSession::stopRun(window, answer);
}

namespace {

bool leadsNowhere(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isSymLink() && !info.exists();
}

// Qt's print dialog checks a PDF file name by opening it for appending, which follows a
// link that leads nowhere and creates what it leads to. Such a name gets the replace
// question first: "예" accepts the dialog without that check (the printed file then
// replaces the link itself, through the one writer), any other answer cancels it. Any
// other name gets Qt's own check. Left as Qt made it when its check is not found.
void askAtLinksBeforeQtsCheck(QPrintDialog* dlg)
{
    auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("filename"));
    auto* box = dlg->findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
    if (!name || !box || !QObject::disconnect(box, SIGNAL(accepted()), dlg, SLOT(_q_checkFields())))
        return;
    QObject::connect(box, &QDialogButtonBox::accepted, dlg, [dlg, name] {
        const QString chosen = name->text();
        if (!name->isEnabled() || !leadsNowhere(chosen)) {
            QMetaObject::invokeMethod(dlg, "_q_checkFields");
            return;
        }
        if (dialogs().runAlert(replaceQuestion(QFileInfo(chosen).fileName()), dlg) == kAlertFirstButtonReturn)
            dlg->accept();
        else
            dlg->reject();
    });
}

} // namespace

bool QtDialogService::runPrintPanel(const PrintPanel& panel, QPrinter* printer, QWidget* parent)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    if (!printer)
        return false;
    QPointer<QPrintDialog> dlg = new QPrintDialog(printer, parent);
    if (!panel.title.isEmpty())
        dlg->setWindowTitle(panel.title);
    dlg->setOption(QAbstractPrintDialog::PrintToFile);
    dlg->setOption(QAbstractPrintDialog::PrintShowPageSize, panel.showsPageSetup);
    dlg->setWindowModality(Qt::ApplicationModal);
    askAtLinksBeforeQtsCheck(dlg);
    const int result = dlg->exec();
    delete dlg.data();
    return result == QDialog::Accepted;
}

QString QtDialogService::defaultPrinterName()
{
    return QPrinterInfo::defaultPrinterName();
}

Alert replaceQuestion(const QString& fileName)
{
    Alert question;
    question.message = QStringLiteral("%1\n\n파일이 이미 존재합니다.\n덮어쓰시겠습니까?").arg(fileName);
    question.buttons = {QStringLiteral("예"), QStringLiteral("아니오(취소)")};
    return question;
}

std::function<void(const QString&)> askingAtLinks(QWidget* parent, std::function<void(const QString&)> completion)
{
    QPointer<QWidget> guard(parent);
    return [guard, parent, completion = std::move(completion)](const QString& chosen) {
        // A link to a file is a file the panel asked about; a link to nothing it passes by.
        if (!leadsNowhere(chosen)) {
            completion(chosen);
            return;
        }
        if (parent && !guard)
            return;
        dialogs().beginSheet(replaceQuestion(QFileInfo(chosen).fileName()), guard, [completion, chosen](int answer) {
            completion(answer == kAlertFirstButtonReturn ? chosen : QString());
        });
    };
}

} // namespace platform::ui
