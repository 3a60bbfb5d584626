#pragma once
// MediaWriter: the host's writer of an export's output file. Once destroy() has been answered
// the file is complete; a writer dropped undestroyed (an export that failed) is finished by the
// host all the same, so the file still opens.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <memory>

#include "tressel/embeded_plugin/embeded_platform.h"

namespace tressel {

class MediaWriter {
public:
    static QCoro::Task<std::shared_ptr<MediaWriter>> create(QString path, QByteArray audioExtradata, bool enableVideo,
                                                            int width, int height, int fps, int64_t videoBitrate,
                                                            int keyFrameInterval, QByteArray sps, QByteArray pps);

    MediaWriter(HostConnection host, int64_t handle);
    ~MediaWriter(); // the finaliser: sends "destroyMediaWriter" without waiting
    MediaWriter(const MediaWriter&) = delete;
    MediaWriter& operator=(const MediaWriter&) = delete;

    QCoro::Task<> destroy();

    int64_t _handle = 0;

private:
    HostConnection _host;
    bool _attached = true;
};

} // namespace tressel
