#pragma once

// The windows a notebook file opens into, as the document opening it asks for them: the one
// already open brought to the front, a new window for the notebook being read, that window taken
// down when the read fails, the file's lock handed to it, and the notebook shown once read and
// built. The views sit in a higher layer, which provides them (SeamDefault<NotebookWindows>).

#include <string>

#include "base/seam.h"
#include "framework/file_lock.h"
#include "framework/zone.h"

namespace qv {

class Notebook;

class NotebookWindows {
public:
    NotebookWindows() = default;
    virtual ~NotebookWindows() = default;
    NotebookWindows(const NotebookWindows&) = delete;
    NotebookWindows& operator=(const NotebookWindows&) = delete;
    NotebookWindows(NotebookWindows&&) = delete;
    NotebookWindows& operator=(NotebookWindows&&) = delete;

    // The notebook open from the file at `path` (an untitled copy does not count), its window
    // brought to the front; null when none is.
    virtual Notebook* broughtToFront(const std::string& path) = 0;
    // A new notebook in a new window titled after `path` (untitled: after the next untitled
    // name), where `fromFile` puts it as far as this screen allows. The window is mapped only
    // when `show` has laid it out.
    virtual Notebook& newWindow(const std::string& path, const oZone& fromFile, bool untitled) = 0;
    // Takes down the window of a notebook whose read failed, and the notebook with it.
    virtual void closeWindow(Notebook& notebook) = 0;
    // The window keeps the file locked with `guard`, taken before the file was read; a file it
    // could not lock, or that was replaced since, opens untitled with the reason, so that Save
    // asks where to put the notebook instead of saving over another copy's work.
    virtual void keepFile(Notebook& notebook, oFileLock guard, oFileLock::Outcome outcome) = 0;
    // Lays the notebook out in its window, maps and activates it; saving keeps `fromFile` as
    // the window's place while the window stays where it opened.
    virtual void show(Notebook& notebook, const oZone& fromFile) = 0;
};

template <>
struct SeamDefault<NotebookWindows> {
    static NotebookWindows& instance();
};

} // namespace qv
