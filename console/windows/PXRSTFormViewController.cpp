/*
 * Shows one investigation result as a form: a tool strip, the base-information controls and two
 * tables in a splitter, the lower one following the row chosen in the upper. m_rst owns the result
 * and m_tables shows and edits it; while m_rst is null the form holds nothing, so commands that
 * need a result check holdsResult first. Reading, merging, exporting and checklist lookups run on
 * workers and post their answer back to the window's thread, where m_rst, the tables and the
 * controls are changed. Edits of the controls pass through changeBaseInfo, which rebuilds the
 * whole base record and marks the document unsaved, while most changes of the table rows end in
 * refresh, which marks it too. Values put in by code are kept out of this path by m_filling or by
 * Qt signals that fire on user action alone.
 */
#include "console/windows/PXRSTFormViewController.h"

#include "console/RstExport.h"
#include "console/SnapshotSave.h"
#include "console/windows/OnlyIntegerValueFormatter.h"
#include "console/windows/PXConsoleApplication.h"
#include "data/FileHRF.h"
#include "data/FileRST.h"
#include "data/PXUserDefaults.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FlowLayout.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDropEvent>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using platform::ui::dialogs;
using rsttables::Side;
using rsttables::View;

namespace {

const QString kOk = QStringLiteral("확인");
// Said when a result could not be read, when a command needs a result and none is held (also while
// one is still loading), and when a file chosen for merging is unreadable or refused.
const QString kUnreadable = QStringLiteral("결과 파일을 열 수 없습니다.");
const QString kExportFailed = QStringLiteral("저장하지 못했습니다.");

// The message goes into the alert's title and the text below it stays empty. With a single button
// there is nothing to decide, so callers ignore the answer.
platform::ui::Alert okAlert(const QString& message)
{
    return {message, {}, platform::ui::AlertStyle::Warning, {kOk}};
}

// An alert titled "Scrutor" that says `text`.
platform::ui::Alert scrutorAlert(const QString& text, const QStringList& buttons)
{
    return {QStringLiteral("Scrutor"), text, platform::ui::AlertStyle::Warning, buttons};
}

// Right-aligned so that each caption ends next to the control in the following grid column.
// Without a name the object name is left unset.
QLabel* label(const QString& text, QWidget* parent, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLineEdit* field(QWidget* parent, const char* name)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(QLatin1String(name));
    return f;
}

// An editable list: with NoInsert a typed text counts as the value but is not added to the items.
// Qt selects the first item when an empty combo box is filled, so the index is put back to -1;
// otherwise an untouched control would report the first item as if it had been chosen.
QComboBox* combo(QWidget* parent, const char* name, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    c->setCurrentIndex(-1);
    c->setMinimumContentsLength(8);
    return c;
}

// The item equal to the value is chosen; a value the list lacks is still shown, so the
// next rebuild of the record keeps it.
void showInCombo(QComboBox* c, const QString& value)
{
    const int at = c->findText(value, Qt::MatchExactly);
    if (at >= 0)
        c->setCurrentIndex(at);
    else
        c->setEditText(value);
}

} // namespace

// Given a path, the form starts in the loading state with m_rst null, and documentRead ends that
// state. Without one it is a new document: an empty FileRST and controls filled from the saved
// settings. Either way setUpControls comes last, so most change signals are connected only after
// those first values are in place.
PXRSTFormViewController::PXRSTFormViewController(const std::optional<QString>& filePath, QWidget* parent)
    : PXFormViewController(parent)
{
    setObjectName(QStringLiteral("PXRSTFormViewController"));
    buildView();
    m_tables.onEdited = [this] { changeBaseInfo(); };
    if (filePath) {
        setFilePath(*filePath);
        m_loading = true;
        m_tables.setFirst(true);
        const QString path = *filePath;
        // Read on a worker: a large result must not freeze the window. Until it is
        // read the form holds no tables.
        m_reader.start([this, path](const platform::Worker::Run& run) {
            // The worker's function and the posted one share this holder, and documentRead then
            // moves the single owner out of it. Nothing else refers to the file while it is being
            // read, so it can be sorted here without a lock and before any view shows it.
            auto rst = std::make_shared<std::unique_ptr<FileRST>>(std::make_unique<FileRST>());
            auto keys = std::make_shared<RstTables::HistoryKeys>();
            FileRST& file = **rst;
            if (file.openWithFileName(path, true)) {
                file.m_pSWList.sortByFieldName(QStringLiteral("ID"), QStringLiteral("GUBUN"), true);
                file.m_pUserInfo.sortByFieldName(QStringLiteral("ID"), QStringLiteral("GROUP_NAME"), true);
                file.m_pPCHistory.sortByFieldName(QStringLiteral("SW_ID"), QStringLiteral("USER_ID"), true);
                *keys = RstTables::historyKeys(file.m_pPCHistory);
            } else {
                // A null document is how documentRead learns that the file could not be read; the
                // keys stay empty in that case.
                rst->reset();
            }
            run.post([this, rst, keys] { documentRead(std::move(*rst), std::move(*keys)); });
        });
    } else {
        setNewFile(true);
        // m_tables gets a plain pointer and m_rst keeps the ownership, so the tables have to be
        // given another document before m_rst is replaced; takeDocument does it in that order.
        m_rst = std::make_unique<FileRST>();
        fillFromSettings();
        m_tables.setDocument(m_rst.get());
    }
    setUpControls();
}

PXRSTFormViewController::~PXRSTFormViewController()
{
    // The workers go first (they are the last members); the tables' models go before
    // the views that show them are deleted, so detach the views now.
    m_baseTable->setModel(nullptr);
    m_optionalTable->setModel(nullptr);
}

// ---- building ----------------------------------------------------------------------------

void PXRSTFormViewController::buildView()
{
    // The stretch factor of 1 goes to the tables alone, so height gained by enlarging the window
    // goes to them and not to the tool strip or the form. The menus are built last, which is early
    // enough because the tables look them up when a context menu is asked for.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topView = buildTopView();
    m_groupInfoView = buildGroupInfoView();
    m_bottomView = buildBottomView();
    column->addWidget(m_topView);
    column->addWidget(m_groupInfoView);
    column->addWidget(m_bottomView, 1);
    buildMenus();
}

QWidget* PXRSTFormViewController::buildTopView()
{
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("topView"));
    // A plain child widget does not paint the Window colour of its palette unless this is set;
    // without it the strip would not turn black and its white captions could become unreadable.
    top->setAutoFillBackground(true);
    QPalette palette = top->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    top->setPalette(palette);

    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(8, 6, 8, 6);
    m_tableTypeMatrix = new QButtonGroup(this);
    m_tableTypeMatrix->setObjectName(QStringLiteral("tableTypeMatrix"));
    const char* const views[] = {"SW별 보기", "PC별 보기"};
    // The ids are the view numbers selectTableType expects: 1 is the view by PC, 0 the view by
    // software. showTableType uses the same two numbers to check the matching button.
    for (int i = 0; i < 2; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(views[i]), top);
        radio->setObjectName(QStringLiteral("tableType%1").arg(i));
        radio->setPalette(palette);
        m_tableTypeMatrix->addButton(radio, i);
        row->addWidget(radio);
    }
    // setChecked does not emit idClicked, so no view is switched here. setUpControls later reads
    // checkedId and hands it to selectTableType, which brings the tables into line with this
    // button.
    m_tableTypeMatrix->button(0)->setChecked(true);
    connect(m_tableTypeMatrix, &QButtonGroup::idClicked, this, &PXRSTFormViewController::selectTableType);
    row->addSpacing(12);

    auto* tools = new QWidget(top);
    tools->setObjectName(QStringLiteral("buttonToolView"));
    // Eleven buttons: on a narrow window they wrap onto a second row rather than cut their texts.
    auto* toolRow = new platform::ui::FlowLayout(tools);
    toolRow->setContentsMargins(0, 0, 0, 0);
    // Makes one tool button. By default it joins m_resultButtons, which updateCommands enables
    // while a result is held. The three made with false show or hide an area or open the
    // checklist, and so work without a result.
    const auto button = [this, tools, toolRow](const char* name, const char* text, void (PXRSTFormViewController::*action)(),
                                                bool needsResult = true) {
        auto* b = new QPushButton(QString::fromUtf8(text), tools);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        toolRow->addWidget(b);
        if (needsResult)
            m_resultButtons << b;
        return b;
    };
    button("groupInfoButton", "기본정보", &PXRSTFormViewController::openGroupInfoView, false);
    button("optionalViewButton", "상세목록", &PXRSTFormViewController::openOptionalView, false);
    button("allButton", "모두 정품", &PXRSTFormViewController::allChange);
    m_upButton = button("upButton", "위로", &PXRSTFormViewController::upAction);
    m_downButton = button("downButton", "아래로", &PXRSTFormViewController::downAction);
    m_exportButton = button("exportButton", "엑셀 저장", &PXRSTFormViewController::exportExels);
    button("privacyButton", "개인정보 삭제", &PXRSTFormViewController::openDelPrivacyWindow);
    // The object names of the two merge buttons matter beyond lookup: updateCommands finds them by
    // the prefix "merge" to switch them off while a merge file is being read. A renamed button
    // would lose that, and another result button whose name begins this way would gain it.
    button("mergeHRFButton", "HRF 추가", &PXRSTFormViewController::mergeHRF);
    button("mergeRSTButton", "RST 병합", &PXRSTFormViewController::mergeRST);
    button("searchButton", "체크리스트", &PXRSTFormViewController::searchItem, false);
    button("saveButton", "저장", &PXRSTFormViewController::RSTSave);
    row->addWidget(tools);
    row->addStretch(1);
    return top;
}

QWidget* PXRSTFormViewController::buildGroupInfoView()
{
    auto* group = new QWidget(this);
    group->setObjectName(QStringLiteral("groupInfoView"));
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    // Form of investigation.
    auto* forms = new QWidget(group);
    forms->setObjectName(QStringLiteral("regulationFormMatrix"));
    auto* formRow = new QHBoxLayout(forms);
    formRow->setContentsMargins(0, 0, 0, 0);
    m_regulationFormMatrix = new QButtonGroup(this);
    // Each radio's id is its index in reguForms. controlValues stores that id as reguFormCell, and
    // fillFromRecord uses the cell to find the button again, so ids and list order have to stay in
    // step.
    for (int i = 0; i < rstbase::reguForms().size(); ++i) {
        auto* radio = new QRadioButton(rstbase::reguForms().at(i), forms);
        radio->setObjectName(QStringLiteral("reguForm%1").arg(i));
        m_regulationFormMatrix->addButton(radio, i);
        formRow->addWidget(radio);
    }
    formRow->addStretch(1);
    // idClicked comes from a person's click and not from setChecked, so filling the form does not
    // get here.
    connect(m_regulationFormMatrix, &QButtonGroup::idClicked, this, [this] { changeBaseInfo(); });

    m_localeComboBax = combo(group, "localeComboBax", rstbase::regions());
    m_leadAgencyComboBox = combo(group, "leadAgencyComboBox", rstbase::leadAgencies());
    m_sectorComboBox = combo(group, "sectorComboBox", rstbase::sectors());
    m_classfiedComboBox = combo(group, "classfiedComboBox", rstbase::classifications());
    m_scrutorField = field(group, "scrutorField");
    m_inspectDatePicker = new QDateEdit(group);
    m_inspectDatePicker->setObjectName(QStringLiteral("inspectDatePicker"));
    m_inspectDatePicker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_inspectDatePicker->setCalendarPopup(true);
    m_inspectDatePicker->setDate(platform::Clock::now().date());
    m_employeeCountField = field(group, "employeeCountField");
    m_companyNameField = field(group, "companyNameField");
    m_checkUserNameField = field(group, "checkUserNameField");
    m_checkMemberField = field(group, "checkMemberField");
    m_checkTitleField = field(group, "checkTitleField");
    m_PCCountField = field(group, "PCCountField");
    m_phoneNumberField = field(group, "phoneNumberField");
    m_emailField = field(group, "emailField");
    m_addressField = field(group, "addressField");
    m_memoView = new QPlainTextEdit(group);
    m_memoView->setObjectName(QStringLiteral("memoView"));
    m_memoView->setFixedHeight(56);

    grid->addWidget(label(QStringLiteral("단속형태 :"), group), 0, 0);
    grid->addWidget(forms, 0, 1, 1, 7);
    grid->addWidget(label(QStringLiteral("지역 :"), group), 1, 0);
    grid->addWidget(m_localeComboBax, 1, 1);
    grid->addWidget(label(QStringLiteral("점검자 :"), group, "ScrutorLable"), 1, 2);
    grid->addWidget(m_scrutorField, 1, 3);
    grid->addWidget(label(QStringLiteral("점검일자 :"), group, "ScrutorDateLable"), 1, 4);
    grid->addWidget(m_inspectDatePicker, 1, 5);
    grid->addWidget(label(QStringLiteral("주관기관 :"), group), 1, 6);
    grid->addWidget(m_leadAgencyComboBox, 1, 7);
    grid->addWidget(label(QStringLiteral("업종 :"), group), 2, 0);
    grid->addWidget(m_sectorComboBox, 2, 1);
    grid->addWidget(label(QStringLiteral("기업분류 :"), group), 2, 2);
    grid->addWidget(m_classfiedComboBox, 2, 3);
    grid->addWidget(label(QStringLiteral("직원수 :"), group), 2, 4);
    grid->addWidget(m_employeeCountField, 2, 5);
    grid->addWidget(label(QStringLiteral("PC수 :"), group), 2, 6);
    grid->addWidget(m_PCCountField, 2, 7);
    grid->addWidget(label(QStringLiteral("회사명 :"), group, "alterLable"), 3, 0);
    grid->addWidget(m_companyNameField, 3, 1);
    grid->addWidget(label(QStringLiteral("확인자명 :"), group), 3, 2);
    grid->addWidget(m_checkUserNameField, 3, 3);
    grid->addWidget(label(QStringLiteral("확인자소속 :"), group), 3, 4);
    grid->addWidget(m_checkMemberField, 3, 5);
    grid->addWidget(label(QStringLiteral("확인자직위 :"), group), 3, 6);
    grid->addWidget(m_checkTitleField, 3, 7);
    grid->addWidget(label(QStringLiteral("회사전화 :"), group), 4, 0);
    grid->addWidget(m_phoneNumberField, 4, 1);
    grid->addWidget(label(QStringLiteral("이메일 :"), group), 4, 2);
    grid->addWidget(m_emailField, 4, 3);
    grid->addWidget(label(QStringLiteral("회사주소 :"), group), 4, 4);
    grid->addWidget(m_addressField, 4, 5, 1, 3);
    grid->addWidget(label(QStringLiteral("메모 :"), group), 5, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m_memoView, 5, 1, 1, 7);
    // Captions stand in the even columns and inputs in the odd ones; stretching the odd columns
    // gives spare width to the inputs and leaves the captions at their natural size.
    for (int c : {1, 3, 5, 7})
        grid->setColumnStretch(c, 1);
    return group;
}

// Builds the two tables with one helper that differs by side alone. The model has to be set before
// the selection model is connected below: QTableView creates a new selection model whenever
// setModel is called, so a later setModel would silently drop the connection to
// upperSelectionChanged.
QSplitter* PXRSTFormViewController::buildBottomView()
{
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("bottomView"));
    // Dragging the handle cannot squeeze an area to nothing. The lower one disappears through
    // setHiddenOptionalView alone, which keeps m_hiddenOptionalView true to what is shown.
    split->setChildrenCollapsible(false);
    const auto table = [this, split](const char* areaName, const char* name, Side side) {
        auto* area = new QWidget(split);
        area->setObjectName(QLatin1String(areaName));
        auto* box = new QVBoxLayout(area);
        box->setContentsMargins(0, 0, 0, 0);
        auto* view = new QTableView(area);
        view->setObjectName(QLatin1String(name));
        view->setModel(m_tables.model(side));
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        view->verticalHeader()->hide();
        // Row height follows the font: a font 16 pixels high gives rows of 22.
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
        view->setWordWrap(false);
        view->horizontalHeader()->setSectionsClickable(true);
        view->horizontalHeader()->setSortIndicatorShown(true);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // Checklist entries dragged from the viewer land here (see eventFilter).
        view->setAcceptDrops(true);
        view->viewport()->setAcceptDrops(true);
        // Qt delivers drag and drop events of an item view to its viewport, so the filter is
        // installed there and not on the view; eventFilter compares against the viewport for the
        // same reason.
        view->viewport()->installEventFilter(this);
        // A header click sorts the document's tables, toggling the order on a second
        // click of the same column; off the GUI thread, the window turning meanwhile.
        connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, view, side](int section) {
            // QHeaderView moves its sort indicator before it emits sectionClicked, so the order
            // read here is already the one wanted. Flipping it again would sort the wrong way
            // round. An empty SortWork means there is nothing to run.
            QHeaderView* header = view->horizontalHeader();
            if (RstTables::SortWork work = m_tables.sortWork(side, section, header->sortIndicatorOrder() == Qt::AscendingOrder))
                m_sorter.run(std::move(work));
        });
        connect(view, &QTableView::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            // The position comes in viewport coordinates, which suits indexAt and needs the
            // viewport for mapToGlobal. A click below the last row gives an invalid index and is
            // passed on as row -1. menuWillOpen has to run before the popup, since it sets which
            // actions are enabled.
            const QModelIndex at = view->indexAt(pos);
            menuWillOpen(view, at.isValid() ? at.row() : -1);
            QMenu* menu = tableOf(m_swMenu) == view ? m_swMenu : m_pcMenu;
            menu->popup(view->viewport()->mapToGlobal(pos));
        });
        box->addWidget(view);
        split->addWidget(area);
        return std::pair{area, view};
    };
    std::tie(m_baseView, m_baseTable) = table("baseView", "BaseTableView", Side::Upper);
    std::tie(m_optionalView, m_optionalTable) = table("optionalView", "optionalTableView", Side::Lower);
    connect(m_baseTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PXRSTFormViewController::upperSelectionChanged);
    // A reload of the upper table keeps its selected row, as a table does when it
    // reloads; the lower list already follows it.
    connect(m_tables.model(Side::Upper), &QAbstractItemModel::modelReset, this, [this] {
        // This slot is connected after the view's own, and Qt calls slots in the order of
        // connection, so the view has already dropped its old selection when the row is chosen
        // again. Without a selected row nothing is chosen.
        const int row = m_tables.selectedUpperRow();
        if (row >= 0)
            selectUpperRow(row);
    });
    return split;
}

void PXRSTFormViewController::buildMenus()
{
    // Builds the entries both context menus share. menuWillOpen recognises the actions by these
    // object names, so a changed name would leave its action outside the enabling. The delete
    // action captures its own menu, from which deleteSelectedRow finds the table meant.
    const auto menu = [this](const char* name) {
        auto* m = new QMenu(this);
        m->setObjectName(QLatin1String(name));
        auto* save = m->addAction(QStringLiteral("저장"), this, &PXRSTFormViewController::saveItem);
        save->setObjectName(QStringLiteral("saveItem"));
        auto* saveAs = m->addAction(QStringLiteral("다른 이름으로 저장"), this, &PXRSTFormViewController::saveAnotherNameItem);
        saveAs->setObjectName(QStringLiteral("saveAnotherNameItem"));
        m->addSeparator();
        auto* remove = m->addAction(QStringLiteral("삭제"), this, [this, m] { deleteSelectedRow(m); });
        remove->setObjectName(QStringLiteral("deleteSelectedRow"));
        return m;
    };
    m_swMenu = menu("SWMenu");
    m_pcMenu = menu("PCMenu");
    // Software is added through a submenu of the software menu, PCs through the PC menu.
    QMenu* addSoftware = m_swMenu->addMenu(QStringLiteral("SW 추가"));
    // menuWillOpen walks the top-level actions alone. The two entries in here are therefore not
    // switched one by one; the action that opens the submenu is enabled or disabled for both.
    addSoftware->setObjectName(QStringLiteral("addSoftwareMenu"));
    addSoftware->menuAction()->setObjectName(QStringLiteral("addSoftwareSubmenu"));
    addSoftware->addAction(QStringLiteral("직접 입력"), this, &PXRSTFormViewController::inputItem)
        ->setObjectName(QStringLiteral("inputItem"));
    addSoftware->addAction(QStringLiteral("체크리스트에서 찾기"), this, &PXRSTFormViewController::searchItem)
        ->setObjectName(QStringLiteral("searchItem"));
    m_pcMenu->addAction(QStringLiteral("PC 추가"), this, &PXRSTFormViewController::addItem)
        ->setObjectName(QStringLiteral("addItem"));
}

// ---- filling the controls -----------------------------------------------------------------

void PXRSTFormViewController::setUpControls()
{
    // Every base-information control reports its changes; the record is rebuilt from
    // all of them each time.
    for (QComboBox* c : {m_localeComboBax, m_leadAgencyComboBox, m_sectorComboBox, m_classfiedComboBox}) {
        // activated is emitted when a person picks an item and not when showInCombo sets one, so
        // loading a record does not count as a change.
        connect(c, &QComboBox::activated, this, [this] { changeBaseInfo(); });
        QLineEdit* edit = c->lineEdit();
        connect(edit, &QLineEdit::textEdited, this, &PXRSTFormViewController::fieldTyped);
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            // editingFinished also comes when an untouched field is merely left. The modified
            // flag, set by typing and cleared by setText, tells the two apart; without this check
            // tabbing through the form would mark the document unsaved. It is cleared before the
            // rebuild so that one edit is taken once.
            if (!edit->isModified())
                return;
            edit->setModified(false);
            changeBaseInfo();
        });
    }
    for (QLineEdit* f : {m_scrutorField, m_employeeCountField, m_companyNameField, m_checkUserNameField,
                         m_checkMemberField, m_checkTitleField, m_PCCountField, m_phoneNumberField, m_emailField,
                         m_addressField}) {
        connect(f, &QLineEdit::textEdited, this, &PXRSTFormViewController::fieldTyped);
        connect(f, &QLineEdit::editingFinished, this, [this, f] {
            // The same check as for the lists above. phoneEdited relies on it: it sets the flag
            // again by hand after replacing the text, or the corrected number would not be taken
            // when the field is left.
            if (!f->isModified())
                return;
            f->setModified(false);
            changeBaseInfo();
        });
    }
    m_employeeCountField->setValidator(new OnlyIntegerValueFormatter(m_employeeCountField));
    connect(m_phoneNumberField, &QLineEdit::textEdited, this, &PXRSTFormViewController::phoneEdited);
    // Unlike the edited and clicked signals, dateChanged also comes from a setDate call in code.
    // Anything that fills the picker once this is connected has to do so with m_filling set.
    connect(m_inspectDatePicker, &QDateEdit::dateChanged, this, [this] { changeBaseInfo(); });
    connect(m_memoView, &QPlainTextEdit::cursorPositionChanged, this, &PXRSTFormViewController::memoSelectionChanged);
    connect(m_memoView, &QPlainTextEdit::selectionChanged, this, &PXRSTFormViewController::memoSelectionChanged);
    // Text typed without moving the cursor (a forward delete) still reaches the record.
    connect(m_memoView, &QPlainTextEdit::textChanged, this, [this] {
        if (m_memoView->hasFocus())
            changeBaseInfo();
    });

    // Goes through selectTableType so that the tables, column widths and buttons all start from
    // the checked radio. The lower area is hidden afterwards, because showing the view by PC would
    // open it again.
    selectTableType(m_tableTypeMatrix->checkedId());
    setHiddenOptionalView(true);
    m_memoChanged = false;
    updateCommands();
}

// Fills a new document's controls with the last saved choices. A setting that was not stored is an
// invalid QVariant and leaves its control as built; a stored form of investigation that
// reguFormCell does not know gives a negative cell and leaves every radio unchecked.
void PXRSTFormViewController::fillFromSettings()
{
    PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
    // While this is set, changeBaseInfo, fieldTyped and memoSelectionChanged do nothing, so
    // setting controls in code does not mark the document unsaved. An early return added below
    // would leave the form deaf to edits.
    m_filling = true;
    if (const QVariant v = settings->leadAgency(); v.isValid())
        showInCombo(m_leadAgencyComboBox, v.toString());
    if (const QVariant v = settings->reguForm(); v.isValid()) {
        const int cell = rstbase::reguFormCell(v.toString());
        if (cell >= 0)
            m_regulationFormMatrix->button(cell)->setChecked(true);
    }
    if (const QVariant v = settings->area(); v.isValid())
        showInCombo(m_localeComboBax, v.toString());
    if (const QVariant v = settings->regulator(); v.isValid())
        m_scrutorField->setText(v.toString());
    m_inspectDatePicker->setDate(platform::Clock::now().date());
    m_filling = false;
}

// Puts the first base record into the controls; a result without one is treated as an empty list
// of fields. Nothing is written back from here, so opening a file does not count as a change.
void PXRSTFormViewController::fillFromRecord()
{
    const rstbase::BaseInfo info = rstbase::fromRecord(m_rst->m_pBaseInfo.getAt(0).value_or(QStringList()));
    m_filling = true;
    showInCombo(m_localeComboBax, info.area);
    if (info.reguFormCell >= 0)
        m_regulationFormMatrix->button(info.reguFormCell)->setChecked(true);
    m_scrutorField->setText(info.regulator);
    // A record without a valid date leaves the picker at the date it shows, which is the day the
    // form was built unless it was changed since.
    if (info.date.isValid())
        m_inspectDatePicker->setDate(info.date);
    showInCombo(m_leadAgencyComboBox, info.leadAgency);
    showInCombo(m_sectorComboBox, info.sector);
    showInCombo(m_classfiedComboBox, info.classification);
    m_companyNameField->setText(info.companyName);
    m_checkUserNameField->setText(info.identifierName);
    m_checkMemberField->setText(info.identifierPosition);
    m_checkTitleField->setText(info.identifierRank);
    m_PCCountField->setText(info.pcCount);
    m_phoneNumberField->setText(info.phone);
    m_addressField->setText(info.address);
    m_emailField->setText(info.email);
    m_employeeCountField->setText(info.peopleCount);
    m_memoView->setPlainText(info.memo);
    // The cursor goes to the end, and its range is noted by hand because memoSelectionChanged
    // returns early during filling. For a memo of 12 characters the range is {12, 12}. With a
    // stale range, the next signal could take this move for one made by the person.
    m_memoView->moveCursor(QTextCursor::End);
    m_memoView->ensureCursorVisible();
    const QTextCursor cursor = m_memoView->textCursor();
    m_memoRange = {cursor.selectionStart(), cursor.selectionEnd()};
    m_filling = false;
}

// Runs on the window's thread when the reading worker is done. The loading state ends on both
// paths, since setRSTFile refuses a new result while it lasts. On failure m_rst stays null, so
// updateCommands leaves the result commands disabled, and documentLoaded goes out before the
// alert, which waits for its answer.
void PXRSTFormViewController::documentRead(std::unique_ptr<FileRST> rst, RstTables::HistoryKeys keys)
{
    m_loading = false;
    if (!rst) {
        qCWarning(lcConsole).noquote() << QStringLiteral("investigation result not read");
        updateCommands();
        emit documentLoaded(false);
        alertUnreadable();
        return;
    }
    // Read before the move below, after which rst is null.
    const qsizetype refused = rst->refusedRecords();
    takeDocument(std::move(rst), std::move(keys));
    fillFromRecord();
    m_memoChanged = false;
    tellRecordsRefused(filePath(), refused);
    emit documentLoaded(true);
}

// The one place that swaps the document once the form is built; null leaves the form holding no
// result. m_rst has to be assigned before showTableType, because that ends in updateCommands,
// which enables the commands according to holdsResult.
void PXRSTFormViewController::takeDocument(std::unique_ptr<FileRST> rst, std::optional<RstTables::HistoryKeys> keys)
{
    // The views let go of the old tables before they are freed.
    m_tables.setDocument(rst.get(), std::move(keys));
    m_rst = std::move(rst);
    // The tables have just set up their view; the controls follow it.
    showTableType(m_tables.view());
}

// Takes over a result made in memory instead of one read from a path. A null result, or one
// arriving while another is still loading, is dropped without a signal. From here until
// resultPrepared runs the form is empty and its result commands are disabled.
void PXRSTFormViewController::setRSTFile(std::unique_ptr<FileRST> result)
{
    if (!result || m_loading)
        return;
    // Put in the form's order on the reading worker, as a result read from a file is:
    // one written from a large merged list must not hold the window. Until then the
    // form holds no tables.
    takeDocument(nullptr);
    m_loading = true;
    auto held = std::make_shared<std::unique_ptr<FileRST>>(std::move(result));
    m_reader.start([this, held](const platform::Worker::Run& run) {
        FileRST& file = **held;
        file.m_pSWList.sortByFieldName(QStringLiteral("ID"), QStringLiteral("GUBUN"), true);
        file.m_pUserInfo.sortByFieldName(QStringLiteral("ID"), QStringLiteral("GROUP_NAME"), true);
        auto keys = std::make_shared<RstTables::HistoryKeys>(RstTables::historyKeys(file.m_pPCHistory));
        run.post([this, held, keys] { resultPrepared(std::move(*held), std::move(*keys)); });
    });
}

// The counterpart of documentRead for a result handed over in memory: it does not fill the
// controls from a base record. When the result has no such record, the number of PCs is taken from
// the user rows, so 12 rows show as 12; otherwise the controls stay as they are.
void PXRSTFormViewController::resultPrepared(std::unique_ptr<FileRST> result, RstTables::HistoryKeys keys)
{
    m_loading = false;
    takeDocument(std::move(result), std::move(keys));
    if (m_rst->m_pBaseInfo.getCount() == 0)
        showPCCount();
    emit documentLoaded(true);
}

QString PXRSTFormViewController::companyName() const
{
    return m_companyNameField->text();
}

// ---- the record ---------------------------------------------------------------------------

rstbase::BaseInfo PXRSTFormViewController::controlValues() const
{
    rstbase::BaseInfo info;
    info.area = m_localeComboBax->currentText();
    // This is -1 while no form is chosen, so a negative cell means "none" here as it does in
    // fillFromRecord.
    info.reguFormCell = m_regulationFormMatrix->checkedId();
    info.regulator = m_scrutorField->text();
    info.date = m_inspectDatePicker->date();
    info.leadAgency = m_leadAgencyComboBox->currentText();
    info.sector = m_sectorComboBox->currentText();
    info.classification = m_classfiedComboBox->currentText();
    info.companyName = m_companyNameField->text();
    info.identifierName = m_checkUserNameField->text();
    info.identifierPosition = m_checkMemberField->text();
    info.identifierRank = m_checkTitleField->text();
    info.pcCount = m_PCCountField->text();
    info.phone = m_phoneNumberField->text();
    info.address = m_addressField->text();
    info.email = m_emailField->text();
    info.memo = m_memoView->toPlainText();
    info.peopleCount = m_employeeCountField->text();
    return info;
}

// The common end of edits to the base information. It is ignored while code fills the controls,
// and while no result is held, when there is no record to write into.
void PXRSTFormViewController::changeBaseInfo()
{
    if (m_filling || !m_rst)
        return;
    rebuildRecord();
    setNeedSave(true);
}

// Builds the record from all controls at once, so no caller needs to know which field changed.
// Clearing m_memoChanged makes the next cursor move in the memo one that is noted and does not
// rebuild.
void PXRSTFormViewController::rebuildRecord()
{
    m_rst->m_pBaseInfo.add(rstbase::record(controlValues()));
    m_memoChanged = false;
}

void PXRSTFormViewController::fieldTyped()
{
    // Typing is a change the moment it is applied, not only when the field is left: a
    // key held back during a save and applied after it must not leave the document
    // marked saved. The record is rebuilt when the field is left, or by the next save.
    if (!m_filling && m_rst)
        setNeedSave(true);
}

// Takes the memo into the record at every second cursor move. With the flag clear, moving from {5,
// 5} to {6, 6} sets it, going on to {7, 7} rebuilds the record and clears it, and {8, 8} sets it
// again. Text changed while the memo has the focus is taken separately by the textChanged
// connection.
void PXRSTFormViewController::memoSelectionChanged()
{
    if (m_filling)
        return;
    const QTextCursor cursor = m_memoView->textCursor();
    const std::pair<int, int> range{cursor.selectionStart(), cursor.selectionEnd()};
    // cursorPositionChanged and selectionChanged both lead here and can both report one move.
    // Comparing with the last range drops the second report, which would otherwise count as a move
    // of its own.
    if (range == m_memoRange)
        return;
    m_memoRange = range;
    // The first move after a rebuild only notes it; later ones rebuild.
    if (!m_memoChanged)
        m_memoChanged = true;
    else
        changeBaseInfo();
}

// Replaces the typed number with what filterPhone lets through. setText emits no textEdited, so
// this does not call itself again, but it clears the modified flag and puts the cursor at the end;
// it is skipped when nothing was filtered, so an acceptable edit in the middle keeps its cursor
// position.
void PXRSTFormViewController::phoneEdited()
{
    const QString digits = rstbase::filterPhone(m_phoneNumberField->text());
    if (digits == m_phoneNumberField->text())
        return;
    m_phoneNumberField->setText(digits);
    m_phoneNumberField->setModified(true);
}

// False while a result is loading as well as after one could not be read. Commands test it again
// even though their buttons are disabled then, because panels, dialogs and workers answer later.
bool PXRSTFormViewController::holdsResult() const
{
    return m_rst != nullptr;
}

void PXRSTFormViewController::alertUnreadable() const
{
    dialogs().runAlert(okAlert(kUnreadable), sheetParent());
}

// Alerts and panels belong to the application's window when there is one, otherwise to the window
// this form stands in.
QWidget* PXRSTFormViewController::sheetParent() const
{
    if (const PXConsoleApplication* app = consoleApplication(); app && app->window())
        return app->window();
    return const_cast<PXRSTFormViewController*>(this)->window();
}

// Checks the controls as they stand, not the stored record, so a value typed a moment ago counts.
// One gap is reported at a time: a form with three missing entries names the next one at each new
// try. The alert waits for its answer before the focus moves to the control in question.
bool PXRSTFormViewController::canSave() const
{
    if (!holdsResult()) {
        alertUnreadable();
        return false;
    }
    const std::optional<rstbase::Missing> missing = rstbase::firstMissing(controlValues());
    if (!missing)
        return true;
    dialogs().runAlert(okAlert(missing->message), sheetParent());
    QWidget* control = nullptr;
    switch (missing->check) {
    // A button group cannot take the focus, so the first radio stands for it.
    case rstbase::Check::ReguForm: control = m_regulationFormMatrix->button(0); break;
    case rstbase::Check::Area: control = m_localeComboBax; break;
    case rstbase::Check::Regulator: control = m_scrutorField; break;
    case rstbase::Check::Sector: control = m_sectorComboBox; break;
    case rstbase::Check::Classification: control = m_classfiedComboBox; break;
    case rstbase::Check::PeopleCount: control = m_employeeCountField; break;
    case rstbase::Check::CompanyName: control = m_companyNameField; break;
    case rstbase::Check::IdentifierName: control = m_checkUserNameField; break;
    case rstbase::Check::IdentifierPosition: control = m_checkMemberField; break;
    case rstbase::Check::IdentifierRank: control = m_checkTitleField; break;
    case rstbase::Check::Phone: control = m_phoneNumberField; break;
    case rstbase::Check::Address: control = m_addressField; break;
    }
    if (control)
        control->setFocus(Qt::OtherFocusReason);
    return false;
}

bool PXRSTFormViewController::saveCurrentFileWithFilePath(const QString& path)
{
    // A result that was never read is never written over its file.
    if (!holdsResult())
        return false;
    // The controls as they stand go into the file; each of their changes was counted
    // when it was made, so this is no change of its own.
    rebuildRecord();
    // The form may be gone when the save returns, so its path is set through this guarded pointer.
    // The file has been written even then, and the result is still true. A failed save leaves the
    // old path in place.
    QPointer<PXRSTFormViewController> self(this);
    if (!snapshotsave::save(*m_rst, path, window()))
        return false;
    if (self)
        setFilePath(path);
    return true;
}

// canSave comes first because it tells the person what is missing; the delegate is asked only for
// a complete form. The writing itself is left to the delegate.
void PXRSTFormViewController::saveItem()
{
    if (canSave() && delegate())
        delegate()->formViewController_saveWithPath(this, filePath());
}

// The tool strip's save goes to the application, not to the delegate as the menu's does, and
// checks nothing itself. Without an application it does nothing.
void PXRSTFormViewController::RSTSave()
{
    if (PXConsoleApplication* app = consoleApplication())
        app->saveDocument(this);
}

// Passes no path where saveItem passes the current one; the completeness check is the same.
void PXRSTFormViewController::saveAnotherNameItem()
{
    if (canSave() && delegate())
        delegate()->formViewController_saveWithPath(this, std::nullopt);
}

// ---- the tables ---------------------------------------------------------------------------

void PXRSTFormViewController::selectTableType(int column)
{
    // The tables switch first: showTableType sets the widths of the new view's columns and
    // updateCommands reads the view back from m_tables. A column other than 1 means the view by
    // software.
    const View view = column == 1 ? View::ByPC : View::BySoftware;
    m_tables.selectTableType(view);
    showTableType(view);
}

// Brings the controls into line with a view the tables already have. Checking the radio emits no
// idClicked, so this does not lead back to selectTableType. The view by PC opens the lower area,
// while the view by software leaves it as the person had it.
void PXRSTFormViewController::showTableType(View view)
{
    if (QAbstractButton* b = m_tableTypeMatrix->button(view == View::ByPC ? 1 : 0))
        b->setChecked(true);
    if (view == View::ByPC)
        setHiddenOptionalView(false);
    for (const Side side : {Side::Upper, Side::Lower}) {
        QTableView* table = side == Side::Upper ? m_baseTable : m_optionalTable;
        QHeaderView* header = table->horizontalHeader();
        const QList<rsttables::Column>& columns = rsttables::columns(view, side);
        for (int i = 0; i < columns.size(); ++i)
            header->resizeSection(i, columns.at(i).width);
        // Section -1 takes the arrow off the header. A sort made in the former view says nothing
        // about these columns, and with no section marked the first click on a column starts a new
        // order instead of flipping an old one.
        header->setSortIndicator(-1, Qt::AscendingOrder);
    }
    updateCommands();
}

// Selects a row without telling upperSelectionChanged. The blocker also keeps the selection change
// from the view itself, which therefore would not repaint; the explicit update of the viewport
// makes the new selection visible.
void PXRSTFormViewController::selectUpperRow(int row)
{
    QItemSelectionModel* selection = m_baseTable->selectionModel();
    {
        // The lower list already shows this row's installations.
        const QSignalBlocker blocker(selection);
        const QModelIndex index = m_tables.model(Side::Upper)->index(row, 0);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    m_baseTable->viewport()->update();
}

void PXRSTFormViewController::upperSelectionChanged()
{
    QItemSelectionModel* selection = m_baseTable->selectionModel();
    m_tables.selectionWillChange();
    // The current row counts if it is selected. It need not be: with rows 2 and 5 selected, a
    // Ctrl-click on 5 deselects it but leaves it current, and the lower list then follows row 2.
    // With nothing selected row stays -1 and no row is passed on.
    const QModelIndex current = selection->currentIndex();
    int row = -1;
    if (current.isValid() && selection->isRowSelected(current.row()))
        row = current.row();
    else if (const QModelIndexList rows = selection->selectedRows(); !rows.isEmpty())
        row = rows.last().row();
    if (row >= 0)
        m_tables.upperRowWillBeSelected(row);
    updateCommands();
}

// Called after the table rows have changed. It does not rebuild the base record, which
// saveCurrentFileWithFilePath does before writing, so a PC count set by showPCCount still reaches
// the file.
void PXRSTFormViewController::refresh()
{
    updateCommands();
    setNeedSave(true);
}

// setText emits no textEdited, so a new number is not counted as a change. Callers that altered
// the tables follow it with refresh, which marks the document unsaved.
void PXRSTFormViewController::showPCCount()
{
    if (m_rst)
        m_PCCountField->setText(QString::number(m_rst->m_pUserInfo.getCount()));
}

// Derives every enabled state from the present conditions, so it can be called at any time and has
// to be called whenever m_rst, the view, m_exporting or m_mergeReading changes. The loop comes
// first and treats all result buttons alike; the lines after it narrow some of them. Run in the
// other order, the loop would switch those on again.
void PXRSTFormViewController::updateCommands()
{
    const bool result = holdsResult();
    m_groupInfoView->setEnabled(result);
    for (QPushButton* b : m_resultButtons)
        b->setEnabled(result);
    // Moving works on software rows only.
    const bool bySoftware = m_tables.view() == View::BySoftware;
    m_upButton->setEnabled(result && bySoftware);
    m_downButton->setEnabled(result && bySoftware);
    m_exportButton->setEnabled(result && !m_exporting);
    for (QPushButton* b : m_resultButtons) {
        if (b->objectName().startsWith(QLatin1String("merge")))
            b->setEnabled(result && !m_mergeReading);
    }
}

// A toggle: the same button opens and closes the form.
void PXRSTFormViewController::openGroupInfoView()
{
    setHiddengroupInfoView(!m_hiddenGroupInfoView);
}

void PXRSTFormViewController::setHiddengroupInfoView(bool hidden)
{
    m_hiddenGroupInfoView = hidden;
    m_groupInfoView->setVisible(!hidden);
}

void PXRSTFormViewController::openOptionalView()
{
    setHiddenOptionalView(!m_hiddenOptionalView);
}

void PXRSTFormViewController::setHiddenOptionalView(bool hidden)
{
    // Both the flag and the widget are compared, since at start-up the flag may already say hidden
    // while the widget does not. isHidden tells whether the widget itself was hidden; isVisible
    // would also be false merely because the window is not on screen yet.
    if (hidden == m_hiddenOptionalView && m_optionalView->isHidden() == hidden)
        return;
    m_hiddenOptionalView = hidden;
    if (hidden) {
        m_optionalView->hide();
        return;
    }
    // The lower area takes half of the upper area's height.
    const int upper = m_baseView->height();
    // The height was taken before this call, because showing the area makes the splitter share out
    // the space anew. An upper area of 401 pixels becomes 201 and 200: subtracting the half,
    // instead of halving twice, loses no pixel to rounding.
    m_optionalView->show();
    m_bottomView->setSizes({upper - upper / 2, upper / 2});
}

void PXRSTFormViewController::allChange()
{
    if (!holdsResult())
        return;
    const int answer = dialogs().runAlert(
        scrutorAlert(QStringLiteral("모든 SW를 정품으로 변경하시겠습니까? \n('예'를 선택하시면 모든 SW가 정품으로 변경됩니다.)"),
                     {QStringLiteral("예"), QStringLiteral("아니요")}),
        sheetParent());
    // Only the first button goes ahead; any other answer leaves every row as it was.
    if (answer != platform::ui::kAlertFirstButtonReturn)
        return;
    m_tables.allLicensed();
    changeBaseInfo();
}

void PXRSTFormViewController::upAction()
{
    if (!holdsResult() || m_tables.view() != View::BySoftware)
        return;
    m_tables.move(true);
    changeBaseInfo();
}

void PXRSTFormViewController::downAction()
{
    if (!holdsResult() || m_tables.view() != View::BySoftware)
        return;
    m_tables.move(false);
    changeBaseInfo();
}

// menuOf names the menu the upper table carries in the present view; a menu that is not that one
// belongs to the lower table. The same menu can thus stand for a different table after the view is
// switched.
QTableView* PXRSTFormViewController::tableOf(QMenu* menu) const
{
    const rsttables::Menu which = menu == m_swMenu ? rsttables::Menu::SW : rsttables::Menu::PC;
    return rsttables::menuOf(m_tables.view(), Side::Upper) == which ? m_baseTable : m_optionalTable;
}

Side PXRSTFormViewController::sideOf(const QTableView* table) const
{
    return table == m_baseTable ? Side::Upper : Side::Lower;
}

// Notes where the menu was opened, which deleteSelectedRow needs later, and sets the actions to
// match. A row of -1, from a click on empty space, counts as no row. Actions that match no branch
// below, such as saving under another name, keep their state.
void PXRSTFormViewController::menuWillOpen(QTableView* table, int clickedRow)
{
    m_clickedTable = table;
    m_clickedRow = clickedRow;
    const Side side = sideOf(table);
    const rsttables::Menu which = rsttables::menuOf(m_tables.view(), side);
    QMenu* menu = which == rsttables::Menu::SW ? m_swMenu : m_pcMenu;
    const PXConsoleApplication* app = consoleApplication();
    const rsttables::MenuState state =
        rsttables::menuEnabling(m_tables.view(), which, clickedRow >= 0 && holdsResult(),
                                m_tables.selectedUpperRow() >= 0, isNeedSave(), app && app->isMerging());
    for (QAction* a : menu->actions()) {
        const QString name = a->objectName();
        if (name == QLatin1String("saveItem"))
            a->setEnabled(state.save);
        else if (name == QLatin1String("deleteSelectedRow"))
            a->setEnabled(state.remove);
        else if (name == QLatin1String("addItem"))
            a->setEnabled(state.add && holdsResult());
        else if (a->menu())
            a->setEnabled(state.submenu && holdsResult());
    }
}

void PXRSTFormViewController::deleteSelectedRow(QMenu* menu)
{
    QTableView* table = tableOf(menu);
    // The table is worked out again from the menu and has to be the one clicked; if the view has
    // changed in between, the noted row would point into a different list.
    if (!holdsResult() || table != m_clickedTable || m_clickedRow < 0)
        return;
    QList<int> rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows())
        rows << index.row();
    // A click inside the selection deletes the whole selection, a click outside it just the
    // clicked row. With rows 2 and 3 selected, clicking 3 deletes both and clicking 7 deletes 7
    // alone.
    if (!rows.contains(m_clickedRow))
        rows = {m_clickedRow};
    const int answer =
        dialogs().runAlert(scrutorAlert(QStringLiteral("삭제하시겠습니까?"), {kOk, QStringLiteral("아니요")}), sheetParent());
    if (answer != platform::ui::kAlertFirstButtonReturn)
        return;
    m_tables.deleteRows(sideOf(table), rows);
    showPCCount();
    refresh();
}

// ---- exports and privacy ------------------------------------------------------------------

void PXRSTFormViewController::exportExels()
{
    if (!holdsResult()) {
        alertUnreadable();
        return;
    }
    if (m_exporting)
        return;
    // This view decides the proposed file name and nothing else.
    const bool byPC = m_tables.view() == View::ByPC;
    platform::ui::SavePanel panel;
    panel.directory = platform::documentsPath();
    panel.fileName = rstexport::proposedName(byPC, platform::Clock::now());
    panel.fileTypes = {QStringLiteral("xls")};
    QPointer<PXRSTFormViewController> self(this);
    dialogs().beginSavePanel(panel, sheetParent(), platform::ui::askingAtLinks(sheetParent(), [self](const QString& path) {
        // The view chosen when the panel is answered decides the kind of file.
        if (self && !path.isEmpty())
            self->writeExport(path, self->m_tables.view() == View::ByPC);
    }));
}

// The conditions are tested again because the panel may be answered much later, when the result
// may be gone or another export begun. m_exporting is set and cleared on the window's thread, so
// it needs no lock, and updateCommands follows each change to switch the button.
void PXRSTFormViewController::writeExport(const QString& path, bool byPC)
{
    if (!holdsResult() || m_exporting)
        return;
    // A copy of the three tables (shared until either side changes): the investigator
    // goes on working while the file is written.
    auto snapshot = std::make_shared<const rstexport::Snapshot>(
        rstexport::Snapshot{m_rst->m_pSWList, m_rst->m_pUserInfo, m_rst->m_pPCHistory});
    m_exporting = true;
    updateCommands();
    m_exporter.start([this, snapshot, path, byPC](const platform::Worker::Run& run) {
        // Written as it is built: the whole text is never held.
        const bool saved = byPC ? rstexport::saveByPC(*snapshot, path) : rstexport::saveBySoftware(*snapshot, path);
        run.post([this, saved] {
            m_exporting = false;
            updateCommands();
            if (!saved)
                dialogs().beginSheet(okAlert(kExportFailed), sheetParent(), [](int) {});
            emit exportEnded(saved);
        });
    });
}

void PXRSTFormViewController::openDelPrivacyWindow()
{
    if (!holdsResult()) {
        alertUnreadable();
        return;
    }
    // The dialog lives on the stack and is gone when runModal returns, so no pointer to it may be
    // kept.
    PXDelPrivacyWindowController dialog(this, sheetParent());
    dialog.runModal();
}

// When nothing was erased the document is not marked unsaved.
void PXRSTFormViewController::delPrivacyWindowController(PXDelPrivacyWindowController* dialog, int mask)
{
    (void)dialog;
    // Only the user rows in memory change; the file follows at the next save.
    if (!m_tables.eraseUserColumns(mask))
        return;
    refresh();
}

// Waits for the loads, in-memory preparation and merges of m_reader, the checklist reading of
// m_lookup and the exports of m_exporter. m_sorter is not among them.
void PXRSTFormViewController::joinWorkers()
{
    m_reader.join();
    m_lookup.join();
    m_exporter.join();
}

// ---- adding software and PCs --------------------------------------------------------------

void PXRSTFormViewController::mergeHRF()
{
    chooseMergeFile(false);
}

void PXRSTFormViewController::mergeRST()
{
    chooseMergeFile(true);
}

// Asks for the file to merge: a result, or an HRF file from its own folder. A second request is
// ignored while one file is being read. The panel answers later, hence the guarded pointer; an
// empty list of paths means no file was chosen.
void PXRSTFormViewController::chooseMergeFile(bool isResult)
{
    if (!holdsResult()) {
        alertUnreadable();
        return;
    }
    if (m_mergeReading)
        return;
    PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
    platform::ui::OpenPanel panel;
    panel.directory = isResult ? settings->RSTFolderPath() : settings->HRFFolderPath();
    panel.fileTypes = {isResult ? QStringLiteral("rst") : QStringLiteral("hrf")};
    QPointer<PXRSTFormViewController> self(this);
    dialogs().beginOpenPanel(panel, sheetParent(), [self, isResult](const QStringList& paths) {
        if (self && !paths.isEmpty())
            self->readForMerge(paths.first(), isResult);
    });
}

void PXRSTFormViewController::readForMerge(const QString& path, bool isResult)
{
    if (!holdsResult() || m_mergeReading)
        return;
    m_mergeReading = true;
    updateCommands();
    // Read on the worker; taken in on this thread, where the tables live.
    m_reader.start([this, path, isResult](const platform::Worker::Run& run) {
        // isResult chooses the type here and the cast further down, which is what makes those
        // static casts valid; the two choices have to stay together.
        std::shared_ptr<FileFramework> file;
        if (isResult)
            file = std::make_shared<FileRST>();
        else
            file = std::make_shared<FileHRF>();
        const bool read = file->openWithFileName(path, true);
        run.post([this, file, read, path, isResult] {
            // Cleared before updateCommands so that the merge buttons come back, whether or not
            // the merge succeeds. holdsResult is asked once more below because the document may
            // have been taken away while the file was read.
            m_mergeReading = false;
            updateCommands();
            // A file that cannot be read, or whose records the result refuses, is
            // named and changes nothing (the tables change only on a whole merge).
            const bool merged = read && holdsResult()
                && (isResult ? m_tables.mergeRST(static_cast<FileRST&>(*file))
                             : m_tables.mergeHRF(static_cast<FileHRF&>(*file)));
            if (!merged) {
                dialogs().runAlert({kUnreadable, QFileInfo(path).fileName(), platform::ui::AlertStyle::Warning, {kOk}},
                                   sheetParent());
                emit mergeEnded(false);
                return;
            }
            showPCCount();
            refresh();
            emit mergeEnded(true);
        });
    });
}

// Does two different things by view. By PC it asks for a new PC, answered in
// InputUserWindowController. By software it offers existing PCs for the selected software row, and
// does nothing without such a row.
void PXRSTFormViewController::addItem()
{
    if (!holdsResult())
        return;
    if (m_tables.view() == View::ByPC) {
        PXInputUserWindowController dialog(sheetParent());
        dialog.setDelegate(this);
        dialog.run();
        return;
    }
    if (m_tables.selectedUpperRow() < 0)
        return;
    const QList<QStringList> candidates = m_tables.candidateUsers();
    if (candidates.isEmpty()) {
        dialogs().beginSheet(
            scrutorAlert(QStringLiteral("추가할 대상 PC가 없습니다. PC별 보기에서 대상PC를 추가해 주십시요."), {kOk}),
            sheetParent(), [](int) {});
        return;
    }
    // The picker offers copies of the candidates' user rows, in the user table's order.
    TableMulti offered;
    // Gives the offered table the same field layout as the user table, so that the candidate
    // records fit it. It is local and the picker holds a pointer to it, so it has to outlive the
    // picker's run. No checklist entries are passed, since the software row already exists.
    offered.setFieldWithRecord(m_rst->m_pUserInfo.getFields().join(u'\t'), QStringLiteral("\t"));
    for (const QStringList& user : candidates)
        offered.add(user);
    PXSelectPCWindowController picker(sheetParent());
    picker.setUserInfo(&offered);
    picker.setDelegate(this);
    picker.setIsChecckList(false);
    picker.run();
}

// This dialog is made at the first use and kept, unlike the pickers, which live for one run; it
// also keeps the parent window it had at that first use.
void PXRSTFormViewController::inputItem()
{
    if (!holdsResult())
        return;
    if (!m_inputSoftware) {
        m_inputSoftware = std::make_unique<PXInputSoftwareWindowController>(sheetParent());
        m_inputSoftware->setDelegate(this);
    }
    m_inputSoftware->run();
}

void PXRSTFormViewController::inputSoftwareWindowController(PXInputSoftwareWindowController* dialog,
                                                            const QString& company, const QString& product,
                                                            const QString& appFile, const QString& version)
{
    (void)dialog;
    // The entries are captured by value, as the arguments may be gone when the timer fires. With
    // this as context, the call is dropped if the form is deleted first.
    const ChecklistRecords entries{rsttables::typedEntry(company, product, appFile, version)};
    // After the dialog has closed.
    QTimer::singleShot(0, this, [this, entries] { openSelectPCWindowSelector(entries); });
}

// The variant with a price and a file path: it passes no version and adds the two values under
// their own field names. What follows is the same as for the shorter one.
void PXRSTFormViewController::inputSoftwareWindowController(PXInputSoftwareWindowController* dialog,
                                                            const QString& company, const QString& product,
                                                            const QString& price, const QString& appFile,
                                                            const QString& filePath)
{
    (void)dialog;
    ChecklistRecord entry = rsttables::typedEntry(company, product, appFile, QString());
    entry.insert(QStringLiteral("RAW_PRICE"), price);
    entry.insert(QStringLiteral("PATH"), filePath);
    QTimer::singleShot(0, this, [this, entries = ChecklistRecords{entry}] { openSelectPCWindowSelector(entries); });
}

// Adds software entries in the way the view calls for. By PC the target is the selected PC and the
// entries are added at once; by software the person first picks the PCs, and selectPC with entries
// finishes the work.
void PXRSTFormViewController::openSelectPCWindowSelector(const ChecklistRecords& entries)
{
    if (!holdsResult() || entries.isEmpty())
        return;
    if (m_tables.view() == View::ByPC) {
        const int32_t user = m_tables.upperRecord(m_tables.selectedUpperRow());
        if (user < 0) {
            dialogs().runAlert(okAlert(QStringLiteral("대상 PC를 선택해 주십시요.")), sheetParent());
            return;
        }
        const QString id = m_rst->m_pUserInfo.select(user, QStringLiteral("ID"));
        // The last argument is the number of PCs as text, here one; selectPC passes the size of
        // its list in the same place. Nothing added leaves the document unmarked.
        if (m_tables.addSoftware(entries, {id}, QStringLiteral("1")) > 0) {
            showPCCount();
            refresh();
        }
        return;
    }
    PXSelectPCWindowController picker(sheetParent());
    picker.setUserInfo(&m_rst->m_pUserInfo);
    picker.setPasteArr(entries);
    picker.setDelegate(this);
    picker.setIsChecckList(true);
    picker.run();
}

// Anything but the first button drops the entries. By PC they can be added directly. By software
// the picker opens a window of its own, so it waits for the next turn of the event loop.
void PXRSTFormViewController::checklistCopyDidEnd(int returnCode, const ChecklistRecords& entries)
{
    if (returnCode != platform::ui::kAlertFirstButtonReturn || !holdsResult())
        return;
    if (m_tables.view() == View::ByPC)
        openSelectPCWindowSelector(entries);
    else
        QTimer::singleShot(0, this, [this, entries] { openSelectPCWindowSelector(entries); });
}

// Handles checklist entries dragged over or dropped on either table. Enter and move are judged by
// the same test as the drop, so the cursor shows beforehand whether a drop would be taken. Refused
// drags also return true, which keeps the view's own drop handling out.
bool PXRSTFormViewController::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return PXFormViewController::eventFilter(watched, event);
    QTableView* table = nullptr;
    for (QTableView* t : {m_baseTable, m_optionalTable})
        if (t && watched == t->viewport())
            table = t;
    if (!table)
        return PXFormViewController::eventFilter(watched, event);
    // Valid for all three event types: Qt derives the enter event from the move event and that
    // from QDropEvent.
    auto* drag = static_cast<QDropEvent*>(event);
    // The row the drop would land above; past the last row it lands after it.
    const QModelIndex at = table->indexAt(drag->position().toPoint());
    // In a table of four rows a drop on the third gives row 2, and one below the last gives 4, one
    // past the final index.
    const int row = at.isValid() ? at.row() : table->model()->rowCount();
    const bool fromSameTable = drag->source() == table || drag->source() == table->viewport();
    const std::optional<ChecklistRecords> entries = checklistdrag::fromMimeData(drag->mimeData());
    if (!entries || !m_tables.acceptsDrop(sideOf(table), row, fromSameTable)) {
        drag->ignore();
        return true;
    }
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    // The entries wait for the investigator's answer.
    if (type == QEvent::Drop)
        beginCopySheet(*entries);
    return true;
}

// A negative answer from addUser means no row was added, and then neither the document is marked
// nor the question about the operating system asked. That question waits for the next turn of the
// event loop, so that this call can finish first.
void PXRSTFormViewController::InputUserWindowController(PXInputUserWindowController* dialog,
                                                        const QString& computerName, const QString& companyName,
                                                        const QString& userName, const QString& pcType, bool changed)
{
    (void)dialog;
    (void)changed;
    if (m_tables.addUser(computerName, companyName, userName, pcType) < 0)
        return;
    refresh();
    // Asked only when the PC row was really added.
    QTimer::singleShot(0, this, &PXRSTFormViewController::selectOSSelector);
}

// The alert has to be answered before the checklist opens.
void PXRSTFormViewController::selectOSSelector()
{
    dialogs().runAlert(okAlert(QStringLiteral("OS를 추가해 주십시요.")), sheetParent());
    searchItem();
}

void PXRSTFormViewController::searchItem()
{
    if (PXConsoleApplication* app = consoleApplication())
        app->runCheckList();
}

// Attaches the picked PCs to the selected software row. upperRecord turns the row shown into the
// record's number in the table; a negative one means no row is selected.
void PXRSTFormViewController::selectPC(const QStringList& userIds)
{
    const int32_t record = m_tables.upperRecord(m_tables.selectedUpperRow());
    if (!holdsResult() || m_tables.view() != View::BySoftware || record < 0)
        return;
    // Both ids are read here and copied into the worker's function, so the worker does not touch
    // m_rst. Attaching by id instead of by row also holds if the table is sorted while the
    // checklist is read.
    const QString softwareId = m_rst->m_pSWList.select(record, QStringLiteral("ID"));
    const QString dbId = m_rst->m_pSWList.select(record, QStringLiteral("DB_ID"));
    const QString checklist = PXUserDefaults::standardUserDefaults()->checkListFilePath();
    // The checklist is read on a worker; the chosen PCs are attached when it answers.
    m_lookup.start([this, softwareId, dbId, checklist, userIds](const platform::Worker::Run& run) {
        const QString exeFile = rsttables::checklistExeFile(checklist, dbId);
        run.post([this, softwareId, userIds, exeFile] {
            const int added = m_tables.attachUsers(softwareId, userIds, exeFile);
            if (added > 0)
                refresh();
            // Sent even when nothing was attached, so a listener learns that the lookup has ended.
            emit usersAttached(added);
        });
    });
}

// The answer for software that is not in the result yet: each entry goes to all chosen PCs, with
// their number as the count. Three chosen PCs give "3".
void PXRSTFormViewController::selectPC(const QStringList& userIds, const ChecklistRecords& entries)
{
    if (!holdsResult())
        return;
    if (m_tables.addSoftware(entries, userIds, QString::number(userIds.size())) > 0)
        refresh();
}
