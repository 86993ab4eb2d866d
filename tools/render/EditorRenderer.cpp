#include "EditorRenderer.h"

#include "editor/PluginEditor.h"
#include "platform/DocumentsFolder.h"
#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"

namespace EditorRenderer
{
namespace
{
constexpr int largestSide = 8192;

class TemporaryDocumentsFolder
{
public:
    TemporaryDocumentsFolder()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("zelk-render-documents", ""))
    {
        folder.createDirectory();
        platform::setCommonDocumentsFolderOverride(folder);
    }

    ~TemporaryDocumentsFolder()
    {
        platform::setCommonDocumentsFolderOverride({});
        folder.deleteRecursively();
    }

private:
    juce::File folder;
};
} // namespace

std::optional<juce::Image> renderEditor(int width, int height, Options options)
{
    if (width < 1 || height < 1 || width > largestSide || height > largestSide)
        return std::nullopt;

    const TemporaryDocumentsFolder documents;
    // The pictures show the window as a VST3 host opens it; outside a plug-in wrapper the About
    // card would name no format.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_VST3);
    PluginProcessor processor;
    processor.setStateProperty(kPresetTheme, kGlobalThemeKey, kExtraTag);
    processor.setStateProperty(options.newTheme ? kNewTheme : kOldTheme, kThemeKey, kExtraTag);

    std::unique_ptr<juce::AudioProcessorEditor> created(processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<PluginEditor*>(created.get());
    if (editor == nullptr)
        return std::nullopt;

    // Set directly, not through the resize limits, which follow the displays and a headless
    // machine has none.
    editor->setSize(width, height);
    editor->timerCallback(PluginEditor::aboutTimerId);
    if (options.aboutShown)
    {
        editor->handleMenuResult(PluginEditor::aboutItem);
        editor->timerCallback(PluginEditor::aboutTimerId);
    }

    // The first paint wires each look-and-feel to its control; the second shows the result.
    (void)editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);

    processor.editorBeingDeleted(editor);
    created.reset();
    return image;
}
} // namespace EditorRenderer
