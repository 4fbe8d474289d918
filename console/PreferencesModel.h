#pragma once
// What the console's preferences window shows and writes, without widgets: the option
// switches, the enforcement defaults with the values their combo boxes offer, and the two
// folder sets of a precision inspection over the accepted volumes. Nothing reaches the
// settings before confirm(), except "/Applications" as the include set at first opening.
#include "data/PXUserDefaults.h"
#include "platform/ui/FolderTickModel.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

// One state per boolean setting.
struct PreferenceSwitches {
    bool precisionInspect = false;
    bool closeAgterInspect = false;
    bool redundantProcessing = false;
    bool searchFont = false;
    bool startAtLaunch = false;
    bool searchOnlyFont = false;
    bool useHashCode = false;
    bool operator==(const PreferenceSwitches&) const = default;
};

// The enforcement defaults as the window holds them: the combo boxes' texts and the
// officer's name, stored as typed.
struct PreferenceEnforcement {
    QString reguForm;
    QString area;
    QString leadAgency;
    QString regulator;
    bool operator==(const PreferenceEnforcement&) const = default;
};

class PreferencesModel {
public:
    // The values the combo boxes offer, in order.
    static const QStringList& reguFormArray();
    static const QStringList& locationArray();
    static const QStringList& leadAgencyArray();

    // Reads the folder sets (a copy of "selectedArr", else "/Applications", which is
    // written to "selectedArr" at once; a copy of "filterArr", else empty) and makes one
    // root per accepted volume: writable local volumes that are not removable or
    // unmountable, described "hfs" or "apfs".
    PreferencesModel();
    PreferencesModel(const PreferencesModel&) = delete;
    PreferencesModel& operator=(const PreferencesModel&) = delete;

    // The states of the settings.
    static PreferenceSwitches storedSwitches();
    // The position of a stored enforcement value in its list; -1 when it is unset or not
    // in the list (the combo box then stays as it was loaded).
    static int storedIndex(const QVariant& stored, const QStringList& list);
    // "regulator" when it is set.
    static std::optional<QString> storedRegulator();

    // Switch couplings, applied when the user turns the first-named switch.
    // The font search turned off turns the font-only search off.
    static void selectFontSearch(PreferenceSwitches& s);
    // The font-only search turned on turns the font search on.
    static void selectOnlyFontSearch(PreferenceSwitches& s);

    // Writes every switch, the four enforcement texts and both folder sets ("selectedArr"
    // and "filterArr"), in one write of just these keys.
    void confirm(const PreferenceSwitches& switches, const PreferenceEnforcement& enforcement);

    FolderTickModel& ticks() { return *m_ticks; }
    // After each tick from the user: the sizes of both sets as debug lines (the paths
    // hold user names).
    void logTickChange() const;

private:
    SettingsFolderSetsStore m_settings;
    HeldFolderSetsStore m_held{m_settings};
    std::unique_ptr<FolderTickModel> m_ticks;
};
