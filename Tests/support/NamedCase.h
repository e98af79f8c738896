#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

/** A row of a parameterised test's table that prints as its name, in the test list and in failures. */
struct NamedCase
{
    const char* name;
};

inline std::ostream& operator<< (std::ostream& out, const NamedCase& c)
{
    return out << c.name;
}

/** The test name suffix of a row: its name. */
struct NameOfCase
{
    template <typename Case>
    std::string operator() (const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};
