#include "fuzz/targets/FuzzTarget.h"

#include <cstring>

std::vector<FuzzTarget>& FuzzTarget::getRegistry()
{
    // Made on first use: the registrations run during static initialisation, in any order.
    static std::vector<FuzzTarget> targets;
    return targets;
}

const std::vector<FuzzTarget>& FuzzTarget::getAll()
{
    return getRegistry();
}

const FuzzTarget* FuzzTarget::find (const char* name)
{
    for (const auto& target : getRegistry())
        if (std::strcmp (target.name, name) == 0)
            return &target;

    return nullptr;
}

FuzzTarget::Registration::Registration (FuzzTarget target)
{
    getRegistry().push_back (std::move (target));
}
