// Start-up's shader registration: seventeen names in order, with the sources read from assets.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "mock_engine.h"
#include "quelm/quelm.h"

using namespace quelm;

namespace {

// The ASSERT returns from this helper only, so a caller carries on after a failed open. The file
// is flushed and closed when `file` goes out of scope, before anything reads it.
void write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

TEST(ShaderAssets, RegistersEveryShaderInOrderWithTheSharedVertexSource) {
    QTemporaryDir dir;
    write(dir.filePath("assets/hlsl/tex.v.hlsl"), "vs");
    // Each file's text contains its shader's name, so a source registered under the wrong name
    // shows up in the logged call.
    for (const char* name : registeredShaderNames)
        if (std::string(name) != "clip_box") write(dir.filePath(pixelShaderAsset(name)), QByteArray("ps_") + name);
    mock::onBoundThread([&] {
        registerShaders(dir.path());
        std::vector<std::string> added;
        for (const std::string& call : mock::calls())
            if (call.rfind("gsDeviceAddShader(", 0) == 0) added.push_back(call);
        // The missing clip_box is skipped, every other one still registered.
        ASSERT_EQ(added.size(), registeredShaderNames.size() - 1);
        // Advances only for names that should have been registered, so the order is checked across
        // the gap. The size assertion above keeps the index in range.
        std::size_t next = 0;
        for (const char* name : registeredShaderNames) {
            if (std::string(name) == "clip_box") continue;
            EXPECT_EQ(added[next++], "gsDeviceAddShader(" + std::string(name) + ",vs,ps_" + name + ")");
        }
    });
}

// A missing file is skipped at registration without stopping the rest, so this test names any
// shader whose file is absent.
TEST(ShaderAssets, TheProgramsOwnShaderFilesAreAllThere) {
    for (const char* name : registeredShaderNames)
        EXPECT_TRUE(QFile::exists(QStringLiteral(TRESSEL_RUNTIME_DIR "/") + pixelShaderAsset(name))) << name;
    EXPECT_TRUE(QFile::exists(QStringLiteral(TRESSEL_RUNTIME_DIR "/") + vertexShaderAsset));
}
