#include "tressel/ui/app/windows_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QVBoxLayout>

#include "tressel/ui/app/app_window.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/track/audio_waveforms/extract_wav_singleton.h"
#include "tressel/ui/widget/track/audio_waveforms/waveform_extraction_singleton.h"
#include "tressel/ui/widget/track/video_thumbnail_manager.h"

namespace tressel {

WindowsApp::WindowsApp(RootModels& models, QStringList args, AppWindow* window, EditAppServices services,
                       QWidget* parent)
    : QWidget(parent), _models(models), _window(window) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _applyFrame();
    _editApp = new EditApp(models, std::move(args), window, std::move(services), this);
    layout->addWidget(_editApp);
    // The language takes effect at the next start, so a notice only refreshes the frame.
    connect(models.language.get(), &LanguageProvider::changed, this, [this] { _applyFrame(); });
    _focusListener = connect(qApp, &QApplication::focusChanged, this,
                             [this](QWidget*, QWidget* now) { onFocusChanged(now); });
    _editApp->start();
    _editApp->setFocus(Qt::OtherFocusReason);
}

WindowsApp::~WindowsApp() {
    // The dropped videos' thumbnails belong to this window's run of the editor.
    VideoThumbnailManager::imageCache.clear();
    WaveformExtractionSingleton::instance().waveformCache.clear();
    // No WAV conversion outlives the editor.
    ExtractWavSingleton::instance().stopAll();
    disconnect(_focusListener);
}

void WindowsApp::_applyFrame() {
    if (_window) _window->setWindowTitle(LanguageProvider::getAppName());
    QFont font = this->font();
    font.setFamilies(style::uiFamilies());
    setFont(font);
    setLocale(LanguageProvider::isEnglish() ? QLocale(QLocale::English) : QLocale(QLocale::Chinese, QLocale::China));
}

void WindowsApp::onFocusChanged(QWidget* now) {
    if (!_editApp) return;
    if (now && (now == _editApp || _editApp->isAncestorOf(now))) {
        // The program's buttons act on clicks only. One that kept the focus after a click would
        // take Space, Enter and the arrows for itself, so the main view takes the focus back.
        if (now != _editApp && qobject_cast<QAbstractButton*>(now)) _editApp->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A dialog, a menu or an open list keeps the focus it took.
    if (DialogStack::popupOpen(this) || QApplication::activePopupWidget()) return;
    if (now && now->window() != window()) return;
    _editApp->setFocus(Qt::OtherFocusReason);
}

} // namespace tressel
