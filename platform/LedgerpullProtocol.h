#pragma once
// What the console and the agent call on a reference-database updater window. The
// update bundle (libLedgerpull.so, loaded at run time) and the agent's own downloader
// both implement it. Callers create it, call initWithIsKivo(true), setDelegate(this),
// then showWindow(), whose status they ignore.
//
// This header is shared by the plug-in and its hosts: keep it free of inline state, so
// that both sides agree on the layout of the class.
#include "platform/Reachability.h"

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>

namespace platform::ui {
class DialogService;
}

// Values of updateStatus(), the result of showWindow().
constexpr qint64 kUpdateStatusNotRun = -200;     // set when the window loads; no download ran
constexpr qint64 kUpdateStatusStopped = -100;    // the window closed while the run was going
constexpr qint64 kUpdateStatusFailed = -1;       // a database failed five attempts
constexpr qint64 kUpdateStatusDone = 0;          // every database was downloaded

// Tests only: what a test program sets in its own process, handed to a plug-in, which
// carries its own copies of those process-wide settings.
struct LedgerpullTestHooks {
    platform::ui::DialogService* dialogs = nullptr;  // not owned; nullptr: the Qt-backed one
    std::function<std::chrono::milliseconds(std::chrono::milliseconds)> delays; // empty: real lengths
    std::optional<platform::Reachability> reachability; // nullopt: ask the system
    bool resetSettings = false; // forget the settings object, so the next use reads the domain again
};

class LedgerpullProtocol {
public:
    virtual ~LedgerpullProtocol() = default;

    // Keeps the edition flag and creates the settings object with it.
    virtual void initWithIsKivo(bool isKivo) = 0;
    // Runs the window modally; returns updateStatus() once the window has closed.
    virtual qint64 showWindow() = 0;
    // Switches to the server-mode download.
    virtual void isWebScrutorCheck() = 0;
    // Keeps the caller, without owning it; the updater never calls it.
    virtual void setDelegate(void* delegate) = 0;

    virtual void* delegate() const = 0;
    virtual qint64 updateStatus() const = 0;
    virtual bool isListVersion() const = 0;
    virtual bool isWebScrutor() const = 0;
    // The settings object this updater works with; compared only, never dereferenced
    // across a library boundary. Null before initWithIsKivo.
    virtual const void* settingsObject() const = 0;

    // Tests only; an updater linked into its host has nothing to do here.
    virtual void applyTestHooks(const LedgerpullTestHooks& hooks) { (void)hooks; }
};

// The plug-in's one exported factory: a new object for the class name
// "UpdateWindowController", nullptr for any other name. The caller owns the object.
using LedgerpullFactory = LedgerpullProtocol* (*)(const char* className);
#define LEDGERPULL_FACTORY_SYMBOL "ledgerpullCreateObject"
