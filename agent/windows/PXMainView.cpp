/*
 * Builds the main window's content and mirrors the option model into it. The constructor creates
 * the controls, gives them object names and nests the layouts; two area layouts stay empty for
 * whoever adds the progress display and the result table. showOptions() looks up the check buttons
 * through button() and copies tick, enabled flag and colour from the model. The start button is
 * handled apart, because its colour sits on a frame behind it.
 */
#include "agent/windows/PXMainView.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

PXCheckButton* optionButton(QWidget* parent, const char* name)
{
    auto* b = new PXCheckButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(128, 48);
    return b;
}

QLabel* background(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setContentsMargins(16, 8, 16, 8);
    // Without this the label would leave its own background unpainted and the parent would show
    // through.
    l->setAutoFillBackground(true);
    QFont f = l->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

// The header gives the control pointers no initial value, so they have to be set here before
// button() or showOptions() can run.
PXMainView::PXMainView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mainView"));

    scrutorBgImage = background(this, "scrutorBgImage", QStringLiteral("스크루터"));
    scrutorKivoBgImage = background(this, "scrutorKivoBgImage", QStringLiteral("스크루터 Kivo"));
    webScrutorBgImage = background(this, "webScrutorBgImage", QStringLiteral("웹 스크루터"));

    detailSearch = optionButton(this, "detailSearch");
    fontSearch = optionButton(this, "fontSearch");
    onlyFontSearch = optionButton(this, "onlyFontSearch");
    selecteSearch = optionButton(this, "selecteSearch");
    fontInFile = optionButton(this, "fontInFile");
    fontInFile->setText(QStringLiteral("문서 폰트 검색"));

    // The start button sits inside this frame and is flat, so the frame's colour shows around and
    // behind it. showOptions() recolours the frame through its palette, which needs auto-fill to
    // be painted.
    startBtnBackImage = new QFrame(this);
    startBtnBackImage->setObjectName(QStringLiteral("startBtnBackImage"));
    startBtnBackImage->setAutoFillBackground(true);
    startBtn = new QPushButton(startBtnBackImage);
    startBtn->setObjectName(QStringLiteral("startBtn"));
    startBtn->setFlat(true);
    startBtn->setFocusPolicy(Qt::NoFocus);
    auto* backLayout = new QHBoxLayout(startBtnBackImage);
    backLayout->setContentsMargins(6, 2, 6, 2);
    backLayout->addWidget(startBtn);

    fileMenuButton = new QPushButton(QStringLiteral("파일"), this);
    fileMenuButton->setObjectName(QStringLiteral("fileMenuButton"));
    fileMenuButton->setFocusPolicy(Qt::NoFocus);
    // The menu is not attached to the button here; opening it and acting on its items is up to the
    // code that connects the controls.
    fileMenu = new QMenu(QStringLiteral("파일"), this);
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    fileOpenItem = fileMenu->addAction(QStringLiteral("결과 파일 열기..."));
    ledgerpullItem = fileMenu->addAction(QStringLiteral("체크리스트갱신"));
    userCheckListItem = fileMenu->addAction(QStringLiteral("사용자 체크리스트"));
    fileSearchItem = fileMenu->addAction(QStringLiteral("파일 검색"));
    testWindowsItem = fileMenu->addAction(QStringLiteral("응용 프로그램 목록"));
    agentInfoItem = fileMenu->addAction(QStringLiteral("정보"));
    fileMenu->addSeparator();
    serverSettingClearMenuItem = fileMenu->addAction(QStringLiteral("서버 설정 초기화"));
    windowMiniItem = fileMenu->addAction(QStringLiteral("최소화"));
    windowCloseItem = fileMenu->addAction(QStringLiteral("종료"));

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(scrutorBgImage, 1);
    header->addWidget(scrutorKivoBgImage, 1);
    header->addWidget(webScrutorBgImage, 1);

    auto* options = new QHBoxLayout;
    options->setSpacing(8);
    options->addWidget(fileMenuButton);
    options->addSpacing(8);
    for (QWidget* w : {static_cast<QWidget*>(detailSearch), static_cast<QWidget*>(fontSearch),
                       static_cast<QWidget*>(onlyFontSearch), static_cast<QWidget*>(selecteSearch),
                       static_cast<QWidget*>(fontInFile)})
        options->addWidget(w);
    options->addStretch(1);
    options->addWidget(startBtnBackImage);

    progressArea = new QVBoxLayout;
    resultArea = new QVBoxLayout;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addLayout(header);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 0);
    body->addLayout(options);
    body->addLayout(progressArea);
    // Within this column the result area alone has a stretch factor, so extra height goes to it
    // and the rows above keep their natural height.
    body->addLayout(resultArea, 1);
    layout->addLayout(body, 1);
}

// Start falls into the default branch and gives null, since its control is a plain QPushButton;
// callers must allow for that.
PXCheckButton* PXMainView::button(OptionButtonsModel::Button b) const
{
    switch (b) {
    case OptionButtonsModel::Detail: return detailSearch;
    case OptionButtonsModel::Font: return fontSearch;
    case OptionButtonsModel::OnlyFont: return onlyFontSearch;
    case OptionButtonsModel::Selecte: return selecteSearch;
    case OptionButtonsModel::FontInFile: return fontInFile;
    default: return nullptr;
    }
}

void PXMainView::showOptions(const OptionButtonsModel& model)
{
    // Each value listed here needs a case in button(), because the result is used without a null
    // check.
    for (auto b : {OptionButtonsModel::Detail, OptionButtonsModel::Font, OptionButtonsModel::OnlyFont,
                   OptionButtonsModel::Selecte, OptionButtonsModel::FontInFile}) {
        PXCheckButton* w = button(b);
        if (w->state() != model.at(b).state)
            w->setState(model.at(b).state);
        w->setEnabled(model.enabled(b));
        w->setBackColor(model.back(b));
    }
    startBtn->setEnabled(model.enabled(OptionButtonsModel::Start));
    // setColor() without a colour group covers active, inactive and disabled alike, so the frame
    // keeps the model's colour when the window loses focus.
    QPalette p = startBtnBackImage->palette();
    p.setColor(QPalette::Window, model.back(OptionButtonsModel::Start));
    startBtnBackImage->setPalette(p);
}
