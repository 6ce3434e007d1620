#pragma once

// The forms name Windows fonts; on Linux they are drawn with WenQuanYi Zen
// Hei, which draws "℃" and whose text pdftotext extracts unchanged.
class Fonts
{
public:
    Fonts() = delete;
    static void install();
};
