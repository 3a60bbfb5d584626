// Every view of these tests looks its texts up in the Chinese catalogue, the program's default.
#include <gtest/gtest.h>

#include "tressel/generated/localization_scope.h"

namespace {

class ChineseTexts : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(tressel::LocalizationScope::install(tressel::AppLocale(QStringLiteral("zh")))); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ChineseTexts);

} // namespace
