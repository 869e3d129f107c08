#pragma once

#include <gtest/gtest.h>

#include <string>

// Names each instance of a parameterised test after its case's m_pszName.
struct CCaseName {
    template <class TCase>
    std::string operator()(const testing::TestParamInfo<TCase>& info) const {
        return info.param.m_pszName;
    }
};
