#pragma once
// LanguageProvider: the language the program runs in, and the few texts that come in exactly
// two fixed versions (product name, transition names, split and side labels, default subtitle
// text, ...) instead of living in the message catalogues.
//
// The running language is process-wide state, settled once at start-up by loadLocale() from
// the settings store (key "languageCode") and not changed afterwards: a language chosen in
// the settings dialog goes through setLocale() into the store and applies at the next start.
// Only "en" and "zh" are languages of the program; any other stored code runs in Chinese,
// both for the catalogues and for the fixed labels here.
//
// Instances are change-notifying models: views listen to changed(), which loadLocale() emits.
// User-interface thread only.
#include <QList>
#include <QObject>
#include <QString>

#include "tressel/generated/app_locale.h"

namespace tressel {

// One choice of the settings dialog's language list.
struct LanguageItem {
    QString name;
    QString code;
};

class LanguageProvider : public QObject {
    Q_OBJECT
public:
    explicit LanguageProvider(QObject* parent = nullptr);

    // Reads the stored language code and makes it the running language; runs in Chinese when
    // nothing (or no language of the program) is stored. Emits changed() in every case.
    void loadLocale();

    // Stores the locale's language code for the next start and waits until the store has it.
    // The running language does not change and no listener is told. False when the store could
    // not be written; selectedLanguageCode() then keeps its old value.
    bool setLocale(const AppLocale& locale);

    // The running language: language "zh" with an empty country until loadLocale() finds a
    // stored code.
    static AppLocale locale() { return _locale; }
    // The language code stored for the next start ("zh" while nothing is stored).
    static QString selectedLanguageCode() { return _selectedLanguageCode; }
    static bool isEnglish();

    // The settings dialog's choices: "简体中文" (zh), then "English" (en).
    static QList<LanguageItem> languageItems();

    // The settings-store key of the language choice.
    static QString settingsKey() { return QStringLiteral("languageCode"); }

    // Fixed bilingual labels: the English text when isEnglish(), the Chinese text otherwise.
    static QString getAppName();
    static QString getSubtitleLabel();
    static QString getUntitle();
    static QString getDefaultContent();
    static QString getDefault();
    static QString showAudioChart();
    static QString closeAudioChart();
    static QString getSplitCenter();
    static QString getSplitStart();
    static QString getSplitEnd();
    static QString getSplitCustom();
    static QString getTransLeft();
    static QString getTransRight();
    static QString getTransIndependent();
    // Display names of the transition kinds, noted by their kind name.
    static QString getClipCross();      // clip_cross
    static QString getClipOpen();       // clip_open
    static QString getClipBox();        // clip_box
    static QString getClipBanding();    // clip_banding
    static QString getClipMove();       // trans_move
    static QString getClipHerase();     // clip_herase
    static QString getOverWhite();      // over_white
    static QString getClipCircle();     // clip_circle
    static QString getClipCentre();     // scale_in
    static QString getClipWinshades();  // clip_winshades
    static QString getOverBlack();      // over_black
    static QString getScaleBoxes();     // scale_boxes
    static QString getOverCross();      // over_cross
    static QString getClipRadial();     // clip_radial

signals:
    void changed();

private:
    static AppLocale _locale;
    static QString _selectedLanguageCode;
};

} // namespace tressel
