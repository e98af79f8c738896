#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

/**
    Names each case of a parameterised test by its `name` field, so that a test has the same
    readable name in every build (without it the case would be numbered, and listed with its bytes).
*/
struct CaseName
{
    template <typename Case>
    std::string operator() (const ::testing::TestParamInfo<Case>& info) const
    {
        return std::string (info.param.name);
    }
};

/** A row of a parameterised test's table that also prints as its name in failures: derive from it. */
struct NamedCase
{
    const char* name;
};

inline std::ostream& operator<< (std::ostream& out, const NamedCase& c)
{
    return out << c.name;
}
