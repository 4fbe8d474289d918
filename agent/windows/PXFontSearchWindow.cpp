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

bool isRegularFile(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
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
    if (DIR* d = ::opendir(QFile::encodeName(path).constData())) {
        while (dirent* ent = ::readdir(d)) {
            const QString name = QFile::decodeName(ent->d_name);
            if (name.endsWith(QLatin1String(".hwp")) || name.endsWith(QLatin1String(".pdf")))
                names << name;
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    QStringList files;
    for (const QString& name : std::as_const(names)) {
        const QString full = QStringLiteral("%1/%2").arg(path, name);
        // Only documents that can be read whole: a FIFO or a link is not one.
        if (isRegularFile(full))
            files << full;
    }
    return files;
}

PXFontSearchWindow::PXFontSearchWindow(PXFontSearchWindowControllerDelegate* delegate, QWidget* parent)
    : PXFontSearchWindow(delegate, std::make_unique<PXInputUserInfoController>(platform::computerName()), parent)
{
}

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

    m_fileOrDirectory = new QButtonGroup(dialog);
    m_fileOrDirectory->setObjectName(QStringLiteral("fileOrDirectory"));
    auto* file = new QRadioButton(QStringLiteral("파일"), dialog);
    file->setObjectName(QStringLiteral("fileOrDirectory0"));
    auto* folder = new QRadioButton(QStringLiteral("폴더"), dialog);
    folder->setObjectName(QStringLiteral("fileOrDirectory1"));
    m_fileOrDirectory->addButton(file, 0);
    m_fileOrDirectory->addButton(folder, 1);
    file->setChecked(true);

    auto* browse = new QPushButton(QStringLiteral("찾아보기..."), dialog);
    browse->setObjectName(QStringLiteral("openDocumentButton"));
    connect(browse, &QPushButton::clicked, this, &PXFontSearchWindow::openDocument);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(file);
    pathRow->addWidget(folder);
    pathRow->addWidget(m_filePathField, 1);
    pathRow->addWidget(browse);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("문서 경로"), pathRow);
    form->addRow(QStringLiteral("컴퓨터명"), m_computerNameField);
    form->addRow(QStringLiteral("회사(부서)명"), m_companyNameField);
    form->addRow(QStringLiteral("사용자명"), m_userNameField);
    form->addRow(QStringLiteral("파일명"), m_fileNameField);

    auto* confirmButton = new QPushButton(QStringLiteral("확인"), dialog);
    confirmButton->setObjectName(QStringLiteral("confirmButton"));
    confirmButton->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("취소"), dialog);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(confirmButton, &QPushButton::clicked, this, &PXFontSearchWindow::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &PXFontSearchWindow::cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(confirmButton);

    auto* column = new QVBoxLayout(dialog);
    column->addLayout(form);
    column->addLayout(buttons);
}

void PXFontSearchWindow::windowDidLoad()
{
    m_filePathField->setFocus();
    m_fileNameField->setText(platform::Clock::now().toString(QStringLiteral("yyyyMMdd")));
    const QString fullName = platform::fullUserName();
    if (!fullName.isEmpty())
        m_userNameField->setText(fullName);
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

void PXFontSearchWindow::confirm()
{
    if (answered() || !m_window || !m_infoController)
        return;
    userinfo::Entry typed;
    typed.companyName = m_companyNameField->text();
    typed.userName = m_userNameField->text();
    typed.computerName = m_computerNameField->text();
    typed.fileNamePart = m_fileNameField->text();
    const userinfo::Entry entry = userinfo::cleaned(typed);

    // The name asked about is the name the run saves under.
    const std::optional<QString> fileName = userinfo::resultFileName(entry);
    if (!fileName) {
        qCWarning(lcAgent).noquote() << PX_WHERE(QStringLiteral("no usable result file name"));
        return;
    }
    PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
    if (QFileInfo::exists(QStringLiteral("%1/%2").arg(settings->HRFFolderPath(), *fileName))) {
        platform::ui::Alert a;
        a.message = userinfo::overwriteQuestion(*fileName);
        a.buttons = {QStringLiteral("예"), QStringLiteral("아니오(취소)")};
        if (platform::ui::dialogs().runAlert(a, m_window) != platform::ui::kAlertFirstButtonReturn)
            return;
    }
    if (entry.computerName.isEmpty())
        return alert(QStringLiteral("컴퓨터명을 입력하세요"));
    if (entry.companyName.isEmpty())
        return alert(userinfo::kNoCompanyAlert);
    if (entry.userName.isEmpty())
        return alert(userinfo::kNoUserAlert);
    if (!m_delegate)
        return;

    userinfo::storeLogFields(*Logger::sharedInstance(), entry, *fileName);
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
    const QStringList files = fontsearch::documentList(path);
    m_infoController->files = files;
    settings->setObject(files, QStringLiteral("files"));
    settings->synchronize();

    m_infoController->setDelegate(nullptr);
    confirmed();
    m_delegate->didConfirmWithSearchInfo(std::move(m_infoController));
}

void PXFontSearchWindow::tellCancelled()
{
    if (m_delegate)
        m_delegate->fontSearchWindowClose();
}

int agent::runFontSearch(QWidget* parent, PXFontSearchWindowControllerDelegate* delegate)
{
    PXFontSearchWindow window(delegate, parent);
    return window.runModal();
}
