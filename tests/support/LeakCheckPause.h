#pragma once

// Leaves out of the leak check at exit what is allocated while it lives.
// For Qt's own leftovers that no teardown of ours can reach: the textures of
// a Menu's item images (the indicator and arrow pictures of the Basic style)
// are made for the window the menu opened in, and once the menu is closed its
// items stand outside that window, so when the page goes they are released
// through no window and never freed.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace yj::test {

class LeakCheckPause
{
public:
    LeakCheckPause()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~LeakCheckPause()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    LeakCheckPause(const LeakCheckPause &) = delete;
    LeakCheckPause &operator=(const LeakCheckPause &) = delete;
};

} // namespace yj::test
