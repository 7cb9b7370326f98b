// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VIRTUALDISPLAY_H
#define VIRTUALDISPLAY_H

// A display server for the tests that drive widgets with real X input.

#include <QApplication>
#include <QByteArray>
#include <QTest>

#include <cstdio>

#include <cstring>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

/** An Xvfb server on a free display, stopped when this goes. */
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        int ready[2];
        if (pipe(ready) != 0) {
            return;
        }
        // Xvfb picks a free display itself and writes its number to the pipe once it serves it;
        // it ends when its last client has gone, should the test crash.
        const std::string readyFd = std::to_string(ready[1]);
        const char *const argv[] = {"Xvfb", "-displayfd", readyFd.c_str(), "-terminate", "-nolisten", "tcp", "-screen", "0", "1024x768x24", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        // Not the test's output: a server outliving a crashed test would keep ctest waiting for its end.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&m_pid, argv[0], &actions, nullptr, const_cast<char **>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        if (spawned != 0) {
            m_pid = 0;
            close(ready[0]);
            return;
        }
        char number[16] = {};
        for (size_t got = 0; got < sizeof number - 1;) {
            const ssize_t part = read(ready[0], number + got, sizeof number - 1 - got);
            if (part <= 0 || std::memchr(number, '\n', got + size_t(part))) {
                break;
            }
            got += size_t(part);
        }
        close(ready[0]);
        m_display = QByteArray(number).trimmed();
    }

    ~VirtualDisplay()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

    /** The display's name for DISPLAY, or null when no server came up. */
    QByteArray name() const
    {
        return m_display.isEmpty() ? QByteArray() : ':' + m_display;
    }

private:
    pid_t m_pid = 0;
    QByteArray m_display;
};

/** Runs the test object @p Test in an application shown on a display of its own, driven by real X input. */
template<typename Test>
int execOnVirtualDisplay(int argc, char **argv)
{
    const VirtualDisplay display;
    if (display.name().isNull()) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 1;
    }
    qputenv("DISPLAY", display.name());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Widgets paint without OpenGL; the display server has none to offer anyway.
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

#endif
