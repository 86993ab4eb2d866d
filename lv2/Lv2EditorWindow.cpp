/*
 * Embeds the editor in an X11 window under the host's parent. The constructor shows it and asks
 * the host for the editor's size. resized fits the editor to whatever size arrives. fittingEditor
 * stays set during that fit, so componentMovedOrResized does not take it for the editor's own
 * resize and ask the host again. askedSize is shared by askHost, tellWindowSystem and
 * keepSizeHints, so the hints always name the last size asked of the host.
 */
#include "lv2/Lv2EditorWindow.h"

#include "editor/PluginEditor.h"
#include "lv2/X11WindowHints.h"
#include "processor/PluginProcessor.h"

Lv2EditorWindow::Lv2EditorWindow(PluginProcessor& processorIn, void* parentWindowIn, AskHostForSize ask)
    : processor(processorIn), parentWindow(parentWindowIn),
      editor(dynamic_cast<PluginEditor*>(processorIn.createEditorIfNeeded())), askHostForSize(std::move(ask))
{
    jassert(editor != nullptr);
    setOpaque(true);
    setSize(editor->getWidth(), editor->getHeight());
    addAndMakeVisible(*editor);

    addToDesktop(0, parentWindow);
    editor->addComponentListener(this);
    setVisible(true);
    // After the framework showed the window, which writes its own size hints.
    askHost({getWidth(), getHeight()});
}

Lv2EditorWindow::~Lv2EditorWindow()
{
    editor->removeComponentListener(this);
    // The processor is told before the editor is destroyed, so it can drop its reference while the
    // object still exists.
    processor.editorBeingDeleted(editor.get());
    editor.reset();
}

void* Lv2EditorWindow::getWindowHandle() const
{
    return juce::Component::getWindowHandle();
}

void Lv2EditorWindow::takeHostSize(int width, int height)
{
    if (width > 0 && height > 0)
        setSize(width, height);
}

// Whatever the host gives: the editor fits its panel into any area.
void Lv2EditorWindow::resized()
{
    const juce::ScopedValueSetter<bool> fitting(fittingEditor, true);
    editor->setBounds(getLocalBounds());
    tellWindowSystem();
}

void Lv2EditorWindow::moved()
{
    tellWindowSystem();
}

void Lv2EditorWindow::keepSizeHints()
{
    auto* handle = getWindowHandle();
    // The hints are rewritten only when the window's base size no longer matches the size last
    // asked for, so idle calls do nothing while they still hold.
    if (handle != nullptr && !X11WindowHints::hasBaseSize(handle, askedSize))
        tellWindowSystem();
}

void Lv2EditorWindow::followParent()
{
    const auto size = X11WindowHints::sizeOf(parentWindow);
    // parentSize starts at zero, so the first idle call that finds the parent at, say, 800 by 400
    // sets those bounds; later calls return here until the parent's size changes again.
    if (!size || *size == parentSize)
        return;

    parentSize = *size;
    setBounds(0, 0, size->x, size->y);
}

void Lv2EditorWindow::paint(juce::Graphics& g)
{
    g.fillAll(surround());
}

// The editor changed its own size: the corner, or a stored size it took.
void Lv2EditorWindow::componentMovedOrResized(juce::Component&, bool, bool wasResized)
{
    if (fittingEditor || !wasResized)
        return;

    setSize(editor->getWidth(), editor->getHeight());
    askHost({getWidth(), getHeight()});
}

void Lv2EditorWindow::askHost(juce::Point<int> size)
{
    // The size is stored before the hints are written, so they name this size rather than one the
    // host set.
    askedSize = size;
    tellWindowSystem();
    askHostForSize(size.x, size.y);
}

void Lv2EditorWindow::tellWindowSystem()
{
    auto* handle = getWindowHandle();
    if (handle == nullptr)
        return;

    X11WindowHints::setBaseSize(handle, askedSize);
    X11WindowHints::setBackground(handle, surround());
}

juce::Colour Lv2EditorWindow::surround() const
{
    return editor->fittedPanel.surroundFor(editor->gui.background);
}
