#pragma once
// The few texts of the service layer. The layer keeps a language of its own, Chinese unless a
// caller changes it (this program never does); its texts never reach the user.
#include <QString>

namespace sorbel {

class AppLocalizationUtil {
public:
    static bool isEnglish();
    // Old language codes are mapped to their current ones first.
    static void setLanguageCode(const QString& code);
    static QString languageCode();

    static QString networkError();  // "Network failure" / "网络故障"
    static QString serviceError();  // "Service or network malfunction, please try again later" / ...
};

} // namespace sorbel
