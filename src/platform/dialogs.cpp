/*
 * Keeps an installed Dialogs pointer. When none is installed, instance() falls back to a QtDialogs
 * built on first use.
 */
#include "platform/dialogs.h"

#include "platform/qtdialogs.h"

namespace orvane {

namespace {

Dialogs *&installed()
{
    static Dialogs *dialogs = nullptr;
    return dialogs;
}

} // namespace

Dialogs &Dialogs::instance()
{
    if (Dialogs *d = installed())
        return *d;
    static QtDialogs standard;
    return standard;
}

void Dialogs::setInstance(Dialogs *dialogs)
{
    installed() = dialogs;
}

} // namespace orvane
