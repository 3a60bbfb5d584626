#pragma once
// TrackUpdateNotifier: a change signal without state. The project owns two of them: one the
// timeline, ruler, track heads and player toolbar listen to, and one the preview canvas and the
// property panels listen to. Whoever changed something calls update().
#include <QObject>

namespace tressel {

class TrackUpdateNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void update() { emit changed(); }

signals:
    void changed();
};

} // namespace tressel
