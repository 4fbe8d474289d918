/*
 * Collects the path and names for a font inspection of documents, then hands them to a delegate.
 * Construction builds the dialog and prepares its fields; openDocument() writes a chosen path into
 * the path field, and confirm() reads the fields, checks them and passes the info controller on.
 * documentList() turns the path into the documents of that run. The info controller belongs to
 * this window until the hand-over, and afterwards the window holds none.
 */
#include "agent/windows/PXFontSearchWindow.h"

#include "agent/windows/UserInfoForm.h"
#include "data/Logger.h"
#include "data/PXUserDefaults.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserAccount.h"
#include "platform/ui/DialogService.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <dirent.h>
#include <sys/stat.h>

namespace {

const QString kOk = QStringLiteral("확인");

// Through a symbolic link too: a link to a document is a document.
bool isRegularFile(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

QStringList fontsearch::documentList(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (!S_ISDIR(st.st_mode))
        return S_ISREG(st.st_mode) ? QStringList{path} : QStringList{};
    QStringList names;
    // The entries . and .. need no special case, since neither ends in a wanted suffix. If opendir
    // fails, names stays empty and so does the result.
    if (DIR* d = ::opendir(QFile::encodeName(path).constData())) {
        while (dirent* ent = ::readdir(d)) {
            const QString name = QFile::decodeName(ent->d_name);
            if (name.endsWith(QLatin1String(".hwp")) || name.endsWith(QLatin1String(".pdf")))
                names << name;
        }
        ::closedir(d);
    }
    // readdir promises no order. The comparison goes by character code, so 10.pdf comes before
    // 2.pdf and Z.pdf before a.pdf.
    std::sort(names.begin(), names.end());
    QStringList files;
    for (const QString& name : std::as_const(names)) {
        // Both values go into one arg() call, which substitutes them in a single pass; with
        // chained calls a folder name containing %2 would be taken for a place marker.
        const QString full = QStringLiteral("%1/%2").arg(path, name);
        // Only documents that can be read whole: a FIFO, a folder or a dangling link is not one.
        if (isRegularFile(full))
            files << full;
    }
    return files;
}

PXFontSearchWindow::PXFontSearchWindow(PXFontSearchWindowControllerDelegate* delegate, QWidget* parent)
    : PXFontSearchWindow(delegate, std::make_unique<PXInputUserInfoController>(platform::computerName()), parent)
{
}

// infoController must not be null, as it is used at once. buildWindow() has to run before
// windowDidLoad(), which sets the focus on a field made there.
PXFontSearchWindow::PXFontSearchWindow(PXFontSearchWindowControllerDelegate* delegate,
                                       std::unique_ptr<PXInputUserInfoController> infoController, QWidget* parent)
    : InfoFormWindow(std::move(infoController)), m_delegate(delegate)
{
    m_infoController->setDelegate(this);
    buildWindow(parent);
    windowDidLoad();
}

PXFontSearchWindow::~PXFontSearchWindow() = default;

void PXFontSearchWindow::buildWindow(QWidget* parent)
{
    QDialog* dialog = makeWindow(parent, QStringLiteral("PXFontSearchWindow"), QStringLiteral("문서 폰트 검색"));
    m_computerNameField = makeField("computerNameField");
    m_companyNameField = makeField("companyNameField");
    m_userNameField = makeField("userNameField");
    m_fileNameField = makeField("fileNameField");
    m_filePathField = makeField("filePathField");

    // The order of the labels gives the button ids, 0 for a file and 1 for a folder;
    // folderChosen() depends on it.
    m_fileOrDirectory = makeChoice(QStringLiteral("fileOrDirectory"), QStringLiteral("fileOrDirectory"),
                                   {QStringLiteral("파일"), QStringLiteral("폴더")});

    auto* browse = new QPushButton(QStringLiteral("찾아보기..."), dialog);
    browse->setObjectName(QStringLiteral("openDocumentButton"));
    connect(browse, &QPushButton::clicked, this, &PXFontSearchWindow::openDocument);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_fileOrDirectory->button(0));
    pathRow->addWidget(m_fileOrDirectory->button(1));
    pathRow->addWidget(m_filePathField, 1);
    pathRow->addWidget(browse);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("문서 경로"), pathRow);
    form->addRow(QStringLiteral("컴퓨터명"), m_computerNameField);
    form->addRow(QStringLiteral("회사(부서)명"), m_companyNameField);
    form->addRow(QStringLiteral("사용자명"), m_userNameField);
    form->addRow(QStringLiteral("파일명"), m_fileNameField);

    auto* column = new QVBoxLayout(dialog);
    column->addLayout(form);
    column->addLayout(makeButtonRow());
}

void PXFontSearchWindow::windowDidLoad()
{
    m_filePathField->setFocus();
    fillDateAndUser();
}

bool PXFontSearchWindow::folderChosen() const
{
    return m_fileOrDirectory->checkedId() == 1;
}

void PXFontSearchWindow::openDocument()
{
    if (!m_window)
        return;
    platform::ui::OpenPanel panel;
    panel.directory = PXUserDefaults::standardUserDefaults()->defaultPath();
    if (folderChosen()) {
        panel.canChooseDirectories = true;
        panel.canChooseFiles = false;
    } else {
        panel.fileTypes = {QStringLiteral("hwp"), QStringLiteral("pdf")};
    }
    // The callback holds a guarded pointer to the field and not the window object, so an answer
    // that arrives after the field is gone is dropped.
    QPointer<QLineEdit> field = m_filePathField;
    platform::ui::dialogs().beginOpenPanel(panel, m_window, [field](const QStringList& paths) {
        // The chosen path as it stands: never percent-decoded.
        if (field && !paths.isEmpty())
            field->setText(paths.first());
    });
}

void PXFontSearchWindow::alert(const QString& message)
{
    platform::ui::Alert a;
    a.message = message;
    a.buttons = {kOk};
    platform::ui::dialogs().runAlert(a, m_window);
}

// Leaves at the first check that fails, without calling confirmed(), so the entry can be corrected
// and confirmed again. No settings are written until the names have passed and a delegate is
// known.
void PXFontSearchWindow::confirm()
{
    if (answered() || !m_window || !m_infoController)
        return;
    const userinfo::Entry entry = userinfo::cleaned(typedEntry());

    // The name asked about is the name the run saves under.
    const std::optional<QString> fileName = userinfo::resultFileName(entry);
    if (!fileName) {
        qCWarning(lcAgent).noquote() << PX_WHERE(QStringLiteral("no usable result file name"));
        return;
    }
    if (!mayReplaceResultFile(*fileName))
        return;
    if (entry.computerName.isEmpty())
        return alert(QStringLiteral("컴퓨터명을 입력하세요"));
    if (entry.companyName.isEmpty())
        return alert(userinfo::kNoCompanyAlert);
    if (entry.userName.isEmpty())
        return alert(userinfo::kNoUserAlert);
    if (!m_delegate)
        return;

    // These writes come before the path check, so the names stay recorded even when the document
    // turns out to be missing.
    userinfo::storeLogFields(*Logger::sharedInstance(), entry, *fileName);
    PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
    m_infoController->userName = entry.userName;
    m_infoController->companyName = entry.companyName;
    m_infoController->fileName = *fileName;
    settings->setObject(entry.userName, QStringLiteral("userName"));
    settings->setObject(entry.companyName, QStringLiteral("companyName"));
    settings->setObject(entry.computerName, QStringLiteral("computerName"));
    settings->setObject(*fileName, QStringLiteral("fileName"));
    settings->synchronize();

    const QString path = m_filePathField->text();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return alert(QStringLiteral("파일이 존재하지 않습니다"));
    // An existing path can still give an empty list, for example a folder without documents; that
    // list is stored and handed on as it is.
    const QStringList files = fontsearch::documentList(path);
    m_infoController->files = files;
    settings->setObject(files, QStringLiteral("files"));
    settings->synchronize();

    // The controller can outlive this window once the delegate owns it, so its link back here is
    // cut before the move. Afterwards m_infoController is null, which also makes a repeated
    // confirm() return early.
    m_infoController->setDelegate(nullptr);
    confirmed();
    m_delegate->didConfirmWithSearchInfo(std::move(m_infoController));
}

void PXFontSearchWindow::tellCancelled()
{
    if (m_delegate)
        m_delegate->fontSearchWindowClose();
}

// The window lives on the stack, so the delegate must not keep a pointer to it.
int agent::runFontSearch(QWidget* parent, PXFontSearchWindowControllerDelegate* delegate)
{
    PXFontSearchWindow window(delegate, parent);
    return window.runModal();
}
