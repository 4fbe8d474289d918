/*
 * Moves preference values between the settings and the window's in-memory state. Static readers
 * hand out stored values, the two coupling functions adjust a switch set without saving it, and
 * confirm() writes everything back at once. The folder sets take another path: the tick model
 * edits a held store, and confirm() reads both sets back from that model. Apart from the default
 * include set stored by the constructor, confirm() is the only writer here.
 */
#include "console/PreferencesModel.h"

#include "data/PXUserDefaults.h"
#include "platform/Log.h"

#include <QVariantMap>

namespace {

// These names key both the tick model's sets and the map in confirm(), so reading and writing
// change together.
const QString kInclude = QStringLiteral("selectedArr");
const QString kExclude = QStringLiteral("filterArr");

// An unset value has neither type and counts as no list. An empty list does count, so a user's
// emptied set is not replaced by the default.
bool holdsList(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}

} // namespace

// Built on the first call and then shared by reference. Stored values are matched by whole text in
// storedIndex(), so rewording an entry makes values saved under the old wording come back as -1.
const QStringList& PreferencesModel::reguFormArray()
{
    static const QStringList list{QStringLiteral("상시"), QStringLiteral("신고"), QStringLiteral("고소/고발"),
                                  QStringLiteral("기타")};
    return list;
}

const QStringList& PreferencesModel::locationArray()
{
    static const QStringList list{QStringLiteral("서울"), QStringLiteral("인천"), QStringLiteral("경기"),
                                  QStringLiteral("부산"), QStringLiteral("울산"), QStringLiteral("경남"),
                                  QStringLiteral("대전"), QStringLiteral("충남"), QStringLiteral("충북"),
                                  QStringLiteral("광주"), QStringLiteral("전남"), QStringLiteral("대구"),
                                  QStringLiteral("경북"), QStringLiteral("전북"), QStringLiteral("강원"),
                                  QStringLiteral("제주")};
    return list;
}

const QStringList& PreferencesModel::leadAgencyArray()
{
    static const QStringList list{QStringLiteral("문체부(특사경)"),        QStringLiteral("경찰"),
                                  QStringLiteral("검찰"),                  QStringLiteral("경찰(다온원 단독지원)"),
                                  QStringLiteral("검찰(다온원 단독지원)"), QStringLiteral("다온원단독지원")};
    return list;
}

PreferencesModel::PreferencesModel()
{
    // Serves twice: as the set stored when none exists, and as the default handed to the tick
    // model.
    const QStringList applications{QStringLiteral("/Applications")};
    PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
    // The one write before confirm(): the first opening stores the default include set.
    if (!holdsList(settings->selectedPathArrInPrecisionInspect()))
        settings->setSelectedPathArrInPrecisionInspect(applications);
    // Tick changes are mirrored into the held store only: the sets reach the settings
    // through confirm().
    m_ticks = std::make_unique<FolderTickModel>(m_held, FolderSetKeys{kInclude, kExclude, kInclude, kExclude},
                                                applications);
    m_ticks->setVolumes(FolderTickModel::mountedVolumes(FolderTickModel::AcceptedVolumes::LocalOnly));
}

PreferenceSwitches PreferencesModel::storedSwitches()
{
    const PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
    PreferenceSwitches out;
    out.precisionInspect = s->precisionInspect();
    out.closeAgterInspect = s->closeAgterInspect();
    out.redundantProcessing = s->redundantProcessing();
    out.searchFont = s->searchFont();
    out.startAtLaunch = s->startAtLaunch();
    out.searchOnlyFont = s->searchOnlyFont();
    out.useHashCode = s->useHashCode();
    return out;
}

int PreferencesModel::storedIndex(const QVariant& stored, const QStringList& list)
{
    // Another type is refused before any conversion to text. Against locationArray(), a stored
    // "인천" gives 1 and an unlisted text gives -1.
    if (stored.typeId() != QMetaType::QString)
        return -1;
    return int(list.indexOf(stored.toString()));
}

std::optional<QString> PreferencesModel::storedRegulator()
{
    const QVariant v = PXUserDefaults::standardUserDefaults()->regulator();
    // Only the type decides, so a stored empty string is still returned as a value.
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

void PreferencesModel::selectFontSearch(PreferenceSwitches& s)
{
    // Acts in one direction: turning the font search on leaves searchOnlyFont alone. Together with
    // selectOnlyFontSearch() this keeps font-only from being on without the font search.
    if (!s.searchFont)
        s.searchOnlyFont = false;
}

void PreferencesModel::selectOnlyFontSearch(PreferenceSwitches& s)
{
    if (s.searchOnlyFont)
        s.searchFont = true;
}

// Switches are stored as passed, with no coupling applied, so the select functions must have run
// before. The key "closeAfterInspect" differs from its field name closeAgterInspect; renaming the
// field must not change the key.
void PreferencesModel::confirm(const PreferenceSwitches& sw, const PreferenceEnforcement& e)
{
    // The keys the setters of these settings write, in one write of the domain.
    const QVariantMap values{
        {QStringLiteral("precisionInspect"), sw.precisionInspect},
        {QStringLiteral("closeAfterInspect"), sw.closeAgterInspect},
        {QStringLiteral("redundantProcessing"), sw.redundantProcessing},
        {QStringLiteral("searchFont"), sw.searchFont},
        {QStringLiteral("useHashCode"), sw.useHashCode},
        {QStringLiteral("startAtLaunch"), sw.startAtLaunch},
        {QStringLiteral("searchOnlyFont"), sw.searchOnlyFont},
        {QStringLiteral("reguForm"), e.reguForm},
        {QStringLiteral("area"), e.area},
        {QStringLiteral("leadAgency"), e.leadAgency},
        {QStringLiteral("regulator"), e.regulator},
        {kInclude, m_ticks->includeSet()},
        {kExclude, m_ticks->excludeSet()},
    };
    PXUserDefaults::standardUserDefaults()->setObjects(values);
}

void PreferencesModel::logTickChange() const
{
    qCDebug(lcConsole).noquote() << QStringLiteral("selected : %1").arg(m_ticks->includeSet().size());
    qCDebug(lcConsole).noquote() << QStringLiteral("filter : %1").arg(m_ticks->excludeSet().size());
}
