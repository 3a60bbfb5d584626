// The frame the engine hands to QuelmPluginCApiSetTexture(output, frame) after drawing a view.
// The pixels belong to the engine and are valid only during the call; the plugin copies them.
#pragma once

#include <stdint.h>

struct QuelmTextureFrame {
    uint32_t width;
    uint32_t height;
    uint32_t stride;        // bytes from one row to the next
    const uint8_t* pixels;  // RGBA, 8 bits per channel, top row first
};
