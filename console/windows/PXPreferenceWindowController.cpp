/*
 * Builds the preferences window and moves values between its widgets and PreferencesModel. The
 * constructor creates the widgets and fills them from the stored settings once; after that the
 * widgets themselves hold the state between runs. The font actions take a snapshot of the
 * switches, let the model apply its rule and write the result back. Confirming hands the switches
 * and the enforcement texts to the model before the modal loop ends, while cancelling only ends
 * the loop.
 */
#include "console/windows/PXPreferenceWindowController.h"

#include "data/PXUserDefaults.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FolderTreeModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The object name is read as Latin-1, so it must stay plain ASCII; the title is free text.
QCheckBox* makeSwitch(QWidget* parent, const char* name, const QString& title)
{
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// Editable, as the enforcement texts are stored as typed; empty until a stored value
// from its list selects an entry.
QComboBox* makeCombo(QWidget* parent, const char* name, const QStringList& items)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    // Adding entries to an empty combo box selects the first one. Without this reset, a setting
    // that was never stored would look as if the first entry had been chosen.
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
    return combo;
}

} // namespace

PXPreferenceWindowController::PXPreferenceWindowController(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("PXPreferenceWindowController"));
    setWindowTitle(QStringLiteral("환경설정"));
    // The order matters: loadValues() writes to widgets and to the outline model that layOut()
    // creates.
    layOut();
    loadValues();
}

PXPreferenceWindowController::~PXPreferenceWindowController() = default;

void PXPreferenceWindowController::layOut()
{
    optionBox = new QGroupBox(QStringLiteral("점검 옵션"), this);
    optionBox->setObjectName(QStringLiteral("optionBox"));
    precisionInspect = makeSwitch(optionBox, "precisionInspect", QStringLiteral("정밀 점검"));
    closeAgterInspect = makeSwitch(optionBox, "closeAgterInspect", QStringLiteral("점검 후 종료"));
    redundantProcessing = makeSwitch(optionBox, "redundantProcessing", QStringLiteral("중복 항목 처리"));
    searchFont = makeSwitch(optionBox, "searchFont", QStringLiteral("폰트 포함 점검"));
    startAtLaunch = makeSwitch(optionBox, "startAtLaunch", QStringLiteral("실행 시 바로 점검"));
    searchOnlyFont = makeSwitch(optionBox, "searchOnlyFont", QStringLiteral("폰트만 점검"));
    useHashCodeButton = makeSwitch(optionBox, "useHashCodeButton", QStringLiteral("해시 코드 사용"));
    // One row is left: redundant processing takes the place of close-after-inspection,
    // start-at-launch that of the font search. The hidden switches keep their values and
    // are saved like the others.
    auto* options = new QGridLayout(optionBox);
    options->addWidget(precisionInspect, 0, 0);
    options->addWidget(redundantProcessing, 0, 1);
    options->addWidget(startAtLaunch, 0, 2);
    options->addWidget(closeAgterInspect, 1, 0);
    options->addWidget(searchFont, 1, 1);
    options->addWidget(searchOnlyFont, 1, 2);
    options->addWidget(useHashCodeButton, 1, 3);
    for (QCheckBox* hidden : {closeAgterInspect, searchFont, searchOnlyFont, useHashCodeButton})
        hidden->hide();
    // The fourth column holds nothing but a hidden switch. Giving it the stretch lets it take the
    // spare width, so the three visible switches stay together on the left.
    options->setColumnStretch(3, 1);

    // The server edition's box; this edition has nothing to show there.
    scrutorBox = new QGroupBox(QStringLiteral("스크루터"), this);
    scrutorBox->setObjectName(QStringLiteral("scrutorBox"));
    scrutorBox->hide();

    auto* enforcementBox = new QGroupBox(QStringLiteral("단속 기본값"), this);
    enforcementBox->setObjectName(QStringLiteral("enforcementBox"));
    reguForm = makeCombo(enforcementBox, "reguForm", PreferencesModel::reguFormArray());
    area = makeCombo(enforcementBox, "area", PreferencesModel::locationArray());
    leadAgency = makeCombo(enforcementBox, "leadAgency", PreferencesModel::leadAgencyArray());
    regulator = new QLineEdit(enforcementBox);
    regulator->setObjectName(QStringLiteral("regulator"));
    auto* form = new QFormLayout(enforcementBox);
    form->addRow(QStringLiteral("단속 구분"), reguForm);
    form->addRow(QStringLiteral("지역"), area);
    form->addRow(QStringLiteral("주관 기관"), leadAgency);
    form->addRow(QStringLiteral("조사자"), regulator);

    auto* folderBox = new QGroupBox(QStringLiteral("정밀 점검 폴더"), this);
    folderBox->setObjectName(QStringLiteral("outlineBaseView"));
    // Folders are listed on a worker: one may hold many thousands of sub-folders.
    m_outline = new FolderTreeModel(m_model.ticks(), this, FolderTreeModel::Listing::OnWorker);
    // Tick changes in the outline are reported to the preferences model, which logs them.
    m_outline->setTickObserver([this] { m_model.logTickChange(); });
    listOutlineView = makeFolderOutlineView(m_outline, folderBox);
    auto* folders = new QVBoxLayout(folderBox);
    folders->addWidget(listOutlineView);

    confirmButton = new QPushButton(QStringLiteral("확인"), this);
    confirmButton->setObjectName(QStringLiteral("confirmButton"));
    confirmButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("취소"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(confirmButton);

    auto* column = new QVBoxLayout(this);
    column->addWidget(optionBox);
    column->addWidget(scrutorBox);
    column->addWidget(enforcementBox);
    // Only the folder box stretches, so a taller window gives its extra height to the folder list.
    column->addWidget(folderBox, 1);
    column->addLayout(buttons);
    resize(520, 600);

    // Connected to clicked, not toggled, because setChecked() does not emit clicked. The handlers
    // write all switches back through setSwitches(), and with toggled that would call them again
    // from inside themselves.
    connect(searchFont, &QCheckBox::clicked, this, &PXPreferenceWindowController::selectFontSearch);
    connect(searchOnlyFont, &QCheckBox::clicked, this, &PXPreferenceWindowController::selectOnlyFontSearch);
    connect(confirmButton, &QPushButton::clicked, this, &PXPreferenceWindowController::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &PXPreferenceWindowController::cancel);
}

// Runs from the constructor only, so a later run() does not read the settings again.
void PXPreferenceWindowController::loadValues()
{
    setSwitches(PreferencesModel::storedSwitches());
    const PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
    const std::pair<QComboBox*, int> combos[] = {
        {reguForm, PreferencesModel::storedIndex(settings->reguForm(), PreferencesModel::reguFormArray())},
        {area, PreferencesModel::storedIndex(settings->area(), PreferencesModel::locationArray())},
        {leadAgency, PreferencesModel::storedIndex(settings->leadAgency(), PreferencesModel::leadAgencyArray())},
    };
    // A negative index means the stored text has no entry in its list; the combo box then stays
    // empty as makeCombo() left it. Index 0 is a valid entry, hence the test for >= 0.
    for (const auto& [combo, index] : combos)
        if (index >= 0)
            combo->setCurrentIndex(index);
    if (const std::optional<QString> name = PreferencesModel::storedRegulator())
        regulator->setText(*name);
    // Opens the first top-level row so that its folders show at once; an outline without rows has
    // no index to expand.
    if (m_outline->rowCount() > 0)
        listOutlineView->expand(m_outline->index(0, 0));
}

// Reads hidden switches as well as visible ones, which is how their loaded values reach the model
// again on confirm. A new switch has to be added both here and in setSwitches(); left out here, it
// would be passed on with its default value whatever the box shows.
PreferenceSwitches PXPreferenceWindowController::switches() const
{
    PreferenceSwitches s;
    s.precisionInspect = precisionInspect->isChecked();
    s.closeAgterInspect = closeAgterInspect->isChecked();
    s.redundantProcessing = redundantProcessing->isChecked();
    s.searchFont = searchFont->isChecked();
    s.startAtLaunch = startAtLaunch->isChecked();
    s.searchOnlyFont = searchOnlyFont->isChecked();
    s.useHashCode = useHashCodeButton->isChecked();
    return s;
}

void PXPreferenceWindowController::setSwitches(const PreferenceSwitches& s)
{
    precisionInspect->setChecked(s.precisionInspect);
    closeAgterInspect->setChecked(s.closeAgterInspect);
    redundantProcessing->setChecked(s.redundantProcessing);
    searchFont->setChecked(s.searchFont);
    startAtLaunch->setChecked(s.startAtLaunch);
    searchOnlyFont->setChecked(s.searchOnlyFont);
    useHashCodeButton->setChecked(s.useHashCode);
}

PreferenceEnforcement PXPreferenceWindowController::enforcement() const
{
    // The values are matched by position: form, area, lead agency, regulator. All four are texts,
    // so a swapped pair would compile and end up in the wrong settings. For the editable combo
    // boxes currentText() is what stands in the edit field, including text that is in no list.
    return {reguForm->currentText(), area->currentText(), leadAgency->currentText(), regulator->text()};
}

// Blocks until confirm(), cancel() or the closing of the window ends the loop. The response is not
// used here, since confirm() has already passed the values on by then.
void PXPreferenceWindowController::run()
{
    platform::ui::dialogs().runModalWindow(this, platform::ui::kModalResponseCancel);
}

// Works on a copy: the model decides which other switches change along with the font search, and
// the whole set is then written back, so the rule itself stays out of the window.
void PXPreferenceWindowController::selectFontSearch()
{
    PreferenceSwitches s = switches();
    PreferencesModel::selectFontSearch(s);
    setSwitches(s);
}

// The same round trip as selectFontSearch(), with the model's rule for searching fonts only.
void PXPreferenceWindowController::selectOnlyFontSearch()
{
    PreferenceSwitches s = switches();
    PreferencesModel::selectOnlyFontSearch(s);
    setSwitches(s);
}

void PXPreferenceWindowController::confirm()
{
    // Comes before stopModal() so that the model has the new values by the time run() returns to
    // its caller.
    m_model.confirm(switches(), enforcement());
    platform::ui::dialogs().stopModal(this, platform::ui::kModalResponseOK);
    hide();
}

// Puts nothing back: edited switches and texts stay in the widgets, and a confirm in a later run
// would hand them to the model.
void PXPreferenceWindowController::cancel()
{
    platform::ui::dialogs().stopModal(this, platform::ui::kModalResponseCancel);
    hide();
}
