#ifndef FOUNDATION_CONTROL_H_
#define FOUNDATION_CONTROL_H_

// Steering for the page host and the tests: what the simulated machine
// looks like, and taps on what leaves the process.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "AppKit/Screen.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/ProcessInfo.h"

namespace ns::control {

// The main screen; nullopt means no screen. Default: scale 1, 1440 x 900.
void SetMainScreen(std::optional<Screen> screen);

// Called at once, on the posting thread, for every distributed notification
// posted in this process (empty function: none).
void SetDistributedNotificationTap(std::function<void(const Notification&)> tap);

// Another application (the host application) posts a distributed
// notification: this process's observers hear it as any other; the tap
// does not, since it does not leave this process.
void PostDistributedNotificationFromElsewhere(const std::string& name);

// Called for every URL opened; its answer is openURL's. Without a tap every
// well-formed URL counts as opened.
void SetOpenURLTap(std::function<bool(const std::string&)> tap);

// The main bundle's path; nullopt restores the default (from the
// executable's path).
void SetMainBundlePath(std::optional<std::string> path);

// Makes a bundle known by its identifier. Bundles beside loaded libraries
// are found without this (see Bundle::bundleWithIdentifier); a program that
// links a plug-in's code statically registers the plug-in's bundle here.
void RegisterBundle(const std::string& identifier, const std::string& path);

// The application's key window by its number; nullopt (the default) means
// no window is key.
void SetKeyWindowNumber(std::optional<long> window_number);

// Called with every system-log line, on the logging thread.
void SetLogTap(std::function<void(const std::string&)> tap);

// The running system's version. Default: 10.15.7.
void SetOperatingSystemVersion(OperatingSystemVersion version);

// Caps how long every URL request waits to connect and, apart, to read
// (seconds each), whatever the request allows, so tests need not sit out a
// caller's own limits; nullopt (the default) leaves each request's own.
void SetLongestURLWait(std::optional<double> seconds);

// Forgets the standard user defaults' unsaved changes and reads their file
// again, as a new process would.
void ReloadStandardUserDefaults();

// Waits for a folder's lock (to save user defaults) that gave up because
// another process held it throughout, in this process so far.
size_t FolderLockWaitsGivenUp();

// Times a folder's lock (to save user defaults) was asked for, in this
// process so far, whether it was taken or not.
size_t FolderLockAttempts();

// Called by every save of user defaults once its copy is written beside the
// file and before the copy replaces it (null: nothing), on the saving
// thread.
void SetSaveCopyWrittenHook(void (*hook)());

// Run-loop timers of any thread that may still fire: scheduled, still
// valid and not yet freed.
size_t LiveScheduledTimers();

}  // namespace ns::control

#endif
