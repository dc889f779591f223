#pragma once
// One running player per listener: the first launch owns the player's name on the session
// bus; a later launch asks the running one to show its window and ends, so that two players
// never write the same settings files.

#include <QDBusConnection>

namespace desktop {

enum class Launch {
    First,           // this process owns the name: it runs
    AlreadyRunning,  // another process owns it and was asked to Raise: end with 0
    NoSessionBus,    // no guard possible: run, as a player without a desktop session would
};

// Takes the name on `bus`, or asks its owner to Raise (retrying for a few seconds while
// the owner is still starting and has not offered its object yet).
Launch claimOrRaise(QDBusConnection bus);

// Gives the name back as the program ends. The bus answers calls in order, so once it has
// answered this one, every message sent before (the answer to a Quit) has left: the process
// can end without losing it.
void release(QDBusConnection bus);

}  // namespace desktop
