#pragma once
// AISubtitleModel: two caption lists that the timeline and the preview consult before they
// split, trim or delete a slice. Nothing in this program adds captions, so both lists stay
// empty and no slice is ever reported as captioned. User-interface thread only.
#include <QList>
#include <QObject>
#include <memory>

namespace tressel {

class EditSlice;

// One caption of the lists above; nothing creates one, so it carries no fields.
struct CaptionData {};

class AISubtitleModel : public QObject {
    Q_OBJECT
public:
    explicit AISubtitleModel(QObject* parent = nullptr) : QObject(parent) {}

    const QList<CaptionData>& captions() const { return _captions; }
    const QList<CaptionData>& otherCaptions() const { return _otherCaptions; }

    // Whether a caption covers `slice`; false while both lists are empty.
    bool containSlice(const std::shared_ptr<EditSlice>& slice) const;

    void notifyListeners() { emit changed(); }

signals:
    void changed();

private:
    QList<CaptionData> _captions;
    QList<CaptionData> _otherCaptions;
};

} // namespace tressel
