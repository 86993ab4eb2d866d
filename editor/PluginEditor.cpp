/*
 * Hosts the control panel in a resizable plug-in window and runs the editor-side options. The
 * constructor reads the theme and the window size from the processor's state before laying out.
 * After that, every child is placed relative to the panel rectangle that FittedPanel picks, and
 * paint fills the rest. Two timers share the MultiTimer: one applies the About card's visibility
 * whenever aboutShown changes, the other closes open messages once the window is hidden. The menu
 * button opens an options menu whose asynchronous result opens the About card or a user guide,
 * stores a default size or changes the theme option.
 */
#include "editor/PluginEditor.h"

#include "BinaryData.h"
#include "platform/DocumentOpener.h"
#include "platform/DocumentsFolder.h"
#include "platform/ScreenVisibility.h"
#include "presets/PresetFiles.h"
#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
constexpr int aboutTimerIntervalMs = 100;
constexpr int hiddenWindowCheckIntervalMs = 100;
constexpr float designWidth = 265.5f;
constexpr float designHeight = 686.5f;
// floor(10 x 265 / 686) / 10 in single precision: a stored size is usable when its width to height
// ratio lies in [0.3, 0.4).
const float acceptedRatioClass = std::floor(3.8629737f) / 10.0f;
// A float at or above this no longer converts to an int.
constexpr float firstFloatBeyondInt = 2147483648.0f;

const juce::String guideFolder{"Korvin Tessel/Zelk Qir EQ/User Guides/Zelk Qir EQ User Guide-"};
const std::array<const char*, 3> guideEndings{"EN.pdf", "DE.pdf", "JA.pdf"};

// ImageCache keeps decoded images, so switching themes back and forth does not decode the embedded
// PNG each time.
juce::Image backgroundFor(bool newTheme)
{
    return newTheme ? juce::ImageCache::getFromMemory(BinaryData::_Zelk_background_NEW_png,
                                                      BinaryData::_Zelk_background_NEW_pngSize)
                    : juce::ImageCache::getFromMemory(BinaryData::_Zelk_background_OLD_png,
                                                      BinaryData::_Zelk_background_OLD_pngSize);
}
} // namespace

PluginEditor::PluginEditor(PluginProcessor& processorToEdit)
    : juce::AudioProcessorEditor(processorToEdit), gui(processorToEdit), aboutOverlay(processorToEdit),
      processor(processorToEdit), sizeCorner(*this, getConstrainer())
{
    // The theme goes first so the panel has its background before applyStoredSize adds it and
    // sizes the window.
    applyTheme();
    buildUserGuidePaths();
    applyStoredSize();

    menuButton.setClickingTogglesState(true);
    menuButton.setLookAndFeel(&menuButtonLaf);
    menuButton.addListener(this);
    addAndMakeVisible(menuButton);

    addChildComponent(aboutOverlay);
    aboutOverlay.setVisible(false);

    sizeCorner.setAlwaysOnTop(true);
    sizeCorner.onClick = [this](const juce::MouseEvent& event) { clickSizeButton(event); };
    sizeCorner.panelSize = [this] { return panelSize(); };
    addAndMakeVisible(sizeCorner);
    // The sizing in applyStoredSize ran before the menu button and the size corner were set up, so
    // layout runs again once all of them are children.
    resized();

    startTimer(aboutTimerId, aboutTimerIntervalMs);
    startTimer(hiddenWindowTimerId, hiddenWindowCheckIntervalMs);

    processor.setStateProperty(kVersionText, kVersionKey, kExtraTag);

    // Listening to all children as well lets mouseDown see a click anywhere in the editor, and
    // such a click closes the About card.
    addMouseListener(this, true);
}

PluginEditor::~PluginEditor()
{
    // The menu and any open popup are dismissed first so that no menu outlives the editor. A
    // warning still on screen is then deleted; a warning already gone leaves a null pointer, and
    // delete does nothing with it.
    optionsMenu.clear();
    juce::PopupMenu::dismissAllActiveMenus();
    delete warningDialog.getComponent();
}

//==============================================================================
juce::Point<int> PluginEditor::sizeFromStoredValues(float width, float height)
{
    // Worked cases: 530 x 1372 gives 10 x 530 / 1372 = 3.86, which floors to class 0.3, so the
    // size is used as 530 x 1372. 600 x 600 gives class 1.0 and falls back to the default, as do
    // zero, NaN or infinite values. The upper bound keeps the int conversion below defined.
    const bool usable = std::isfinite(width) && std::isfinite(height) && width > 0.0f && height > 0.0f &&
                        width < firstFloatBeyondInt && height < firstFloatBeyondInt &&
                        std::floor(10.0f * width / height) / 10.0f == acceptedRatioClass;
    if (!usable)
        return {defaultWidth, defaultHeight};
    return {static_cast<int>(width), static_cast<int>(height)};
}

// The maximum is 90% of the combined area of all displays, but never below the default size. A
// 1920 x 1080 area allows up to 1728 x 972.
std::pair<juce::Point<int>, juce::Point<int>> PluginEditor::resizeLimitsFor(juce::Rectangle<int> displayArea)
{
    const juce::Point<int> minimum{defaultWidth, defaultHeight};
    const juce::Point<int> maximum{
        juce::jmax(minimum.x, static_cast<int>(0.9f * static_cast<float>(displayArea.getWidth()))),
        juce::jmax(minimum.y, static_cast<int>(0.9f * static_cast<float>(displayArea.getHeight())))};
    return {minimum, maximum};
}

void PluginEditor::applyStoredSize()
{
    const auto storedWidth =
        static_cast<float>(static_cast<double>(processor.getStateProperty(kWidthKey, kExtraTag)));
    const auto storedHeight =
        static_cast<float>(static_cast<double>(processor.getStateProperty(kHeightKey, kExtraTag)));
    const auto size = sizeFromStoredValues(storedWidth, storedHeight);

    setResizable(true, false);
    const auto [minimum, maximum] =
        resizeLimitsFor(juce::Desktop::getInstance().getDisplays().getTotalBounds(true));
    setResizeLimits(minimum.x, minimum.y, maximum.x, maximum.y);
    // The ratio is about 0.3867, and every resize that goes through the constrainer keeps these
    // proportions from here on.
    getConstrainer()->setFixedAspectRatio(static_cast<double>(designWidth / designHeight));

    if (size.x <= maximum.x && size.y <= maximum.y)
        setSize(size.x, size.y);
    else
        // Too big for the displays: shrunk within the limits at the design's proportions rather
        // than cut to the limits one side at a time.
        setBoundsConstrained(getBounds().withSize(size.x, size.y));

    addAndMakeVisible(gui);
}

void PluginEditor::applyTheme()
{
    // When the global option is exactly old or new, it overrides the preset and hides the theme
    // button. Any other value defers to the preset's own theme key, where anything but old means
    // new.
    const auto option = processor.getStateProperty(kGlobalThemeKey, kExtraTag).toString();
    if (option == kOldTheme || option == kNewTheme)
    {
        gui.background = backgroundFor(option == kNewTheme);
        gui.themeButton.setEnabled(false);
        gui.themeButton.setVisible(false);
    }
    else
    {
        const bool newTheme = processor.getStateProperty(kThemeKey, kExtraTag).toString() != kOldTheme;
        gui.themeButton.setToggleState(newTheme, juce::dontSendNotification);
        gui.background = backgroundFor(newTheme);
        gui.themeButton.setEnabled(true);
        gui.themeButton.setVisible(true);
    }
    gui.repaint();
    repaint();
}

//==============================================================================
void PluginEditor::resized()
{
    // Children are placed against the panel rectangle, not the editor's bounds. In an oversized
    // host window they therefore stay on the panel, and paint's surround fills the rest.
    const auto panel = FittedPanel::boundsIn(getLocalBounds());
    const auto width = panel.getWidth();
    const auto height = panel.getHeight();
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);

    gui.setBounds(panel);
    aboutOverlay.setBounds(panel.getX(),
                           panel.getY() + static_cast<int>(static_cast<float>(193 * height) / designHeight),
                           static_cast<int>(static_cast<float>(265 * width) / designWidth),
                           static_cast<int>(static_cast<float>(300 * height) / designHeight));
    // Positions are in layout units scaled to the panel. On a 531 x 1373 panel the menu button
    // lands at 467, 7 with size 62 x 38, offset by the panel's origin.
    menuButton.setBounds(panel.getX() + static_cast<int>(w * 233.5f / designWidth),
                         panel.getY() + static_cast<int>(h * 3.5f / designHeight),
                         static_cast<int>(w * 31.0f / designWidth),
                         static_cast<int>(h * 19.0f / designHeight));
    menuButtonLaf.setButtonGeometry(static_cast<float>(menuButton.getWidth()),
                                    static_cast<float>(menuButton.getHeight()), 0.0f, 0.0f, 0.0f, 0.0f);
    // This must come after gui.setBounds, because the size button's bounds are read from the panel
    // after it has taken its new size.
    placeSizeCorner(panel);
}

void PluginEditor::placeSizeCorner(juce::Rectangle<int> panel)
{
    // Over the size button's whole triangle, out to the panel's corner.
    const auto button = gui.sizeButton.getBounds() + panel.getPosition();
    sizeCorner.setBounds(juce::Rectangle<int>::leftTopRightBottom(button.getX(), button.getY(),
                                                                  panel.getRight(), panel.getBottom()));
}

juce::Point<int> PluginEditor::panelSize() const
{
    return {gui.getWidth(), gui.getHeight()};
}

void PluginEditor::paint(juce::Graphics& g)
{
    const auto& background = gui.background;
    const auto panelArea = gui.getBounds();
    // The surround is painted only when the panel leaves room. The panel's own area is clipped out
    // so that it is not filled first and then drawn over.
    if (panelArea != getLocalBounds())
    {
        juce::Graphics::ScopedSaveState outsideThePanel(g);
        g.excludeClipRegion(panelArea);
        g.fillAll(fittedPanel.surroundFor(background));
    }

    // The image is drawn at the panel's width and its own proportions. With a 531 x 1373 image and
    // a 265-pixel-wide panel, the integer height is 265 x 1373 / 531 = 685.
    auto target = panelArea.toFloat();
    if (background.isValid())
        target.setHeight(
            static_cast<float>(panelArea.getWidth() * background.getHeight() / background.getWidth()));

    if (aboutOverlay.aboutShown == 0)
    {
        if (background.isValid())
            g.drawImage(background, target, juce::RectanglePlacement::stretchToFit);
    }
    else
    {
        // While the About card is up, the blurred snapshot takes the place of the art, and the
        // tint is laid over the whole editor at 20% opacity.
        if (blurredSnapshot.isValid())
            g.drawImage(blurredSnapshot, target, juce::RectanglePlacement::stretchToFit);
        g.setColour(overlayTint);
        g.setOpacity(0.2f);
        g.fillAll();
    }

    auto& panel = gui.presetPanel;
    // A preset load flagged by the preset panel is handled on the next paint. The panel's current
    // size goes into the state, and the stored meter mode sets both mode buttons and the readout;
    // a non-zero mode selects display mode 0, the peaks.
    if (panel.presetChanged != 0)
    {
        panel.presetChanged = 0;
        applyTheme();
        processor.setStateProperty(panelArea.getWidth(), kWidthKey, kExtraTag);
        processor.setStateProperty(panelArea.getHeight(), kHeightKey, kExtraTag);
        const int meterMode = processor.getStateProperty(kIoMeterModeKey, kExtraTag);
        gui.inputMeterModeButton.setToggleState(meterMode != 0, juce::dontSendNotification);
        gui.outputMeterModeButton.setToggleState(meterMode != 0, juce::dontSendNotification);
        gui.ioMeter.setDisplayMode(meterMode != 0 ? 0 : 1);
        panel.clearModifiedMarker();
        applyTheme();
    }
}

int PluginEditor::getControlParameterIndex(juce::Component& component)
{
    // Controls are looked up by using the component name as a parameter ID. A return of -1 tells
    // the host that the component maps to no parameter.
    if (auto* parameter = processor.valueTreeState.getParameter(component.getName()))
        return parameter->getParameterIndex();
    return -1;
}

void PluginEditor::sliderValueChanged(juce::Slider*) {}

//==============================================================================
void PluginEditor::showAboutOverlay()
{
    // The panel's area in the editor's own coordinates: a host may place the editor at an offset
    // inside its window, and give it more room than the panel takes.
    const auto area = gui.getBounds();
    // The snapshot is taken before any visibility change, so it holds the panel as the user last
    // saw it.
    const auto snapshot = createComponentSnapshot(area, true, 1.0f);

    aboutOverlay.setVisible(aboutOverlay.aboutShown != 0);
    menuButton.setVisible(aboutOverlay.aboutShown == 0);
    gui.setVisible(aboutOverlay.aboutShown == 0);

    // The about timer then finds aboutShown different from appliedAboutShown and shows the card
    // within 100 ms.
    aboutOverlay.aboutShown = 1;

    // The copy is a destination of the snapshot's size and format. The 7 x 7 Gaussian kernel then
    // reads the unchanged snapshot and writes the blur into the copy.
    blurredSnapshot = snapshot.createCopy();
    juce::ImageConvolutionKernel kernel(7);
    kernel.createGaussianBlur(3.0f);
    kernel.applyToImage(blurredSnapshot, snapshot, snapshot.getBounds());
}

void PluginEditor::timerCallback(int timerID)
{
    if (timerID == hiddenWindowTimerId)
    {
        closeMessagesOnceHidden();
        return;
    }

    // Visibility is applied only on a change, so a click that resets aboutShown in mouseDown takes
    // effect on the next tick rather than inside the click handler.
    if (timerID != aboutTimerId || aboutOverlay.aboutShown == aboutOverlay.appliedAboutShown)
        return;

    const bool shown = aboutOverlay.aboutShown != 0;
    aboutOverlay.setVisible(shown);
    menuButton.setVisible(!shown);
    gui.setVisible(!shown);
    aboutOverlay.appliedAboutShown = aboutOverlay.aboutShown;
    repaint();
}

void PluginEditor::mouseDown(const juce::MouseEvent& event)
{
    // Any press while the card is up closes it, except a press on the website link, which has to
    // keep working.
    if (aboutOverlay.aboutShown != 0 && event.originalComponent != &aboutOverlay.websiteLink)
        aboutOverlay.aboutShown = 0;
}

void PluginEditor::clickSizeButton(const juce::MouseEvent& cornerEvent)
{
    auto& sizeButton = gui.sizeButton;
    // The corner stays up while the About card hides the panel; the press then only closes the card.
    if (!gui.isVisible())
        return;

    // triggerClick runs the size button's click handling just as a press on the button itself
    // would.
    sizeButton.triggerClick();
    // The release that lights the button for a moment starts at the mouse-up, as for a direct click.
    static_cast<juce::Component&>(gui.sizeLaf).mouseUp(cornerEvent.getEventRelativeTo(&sizeButton));
}

//==============================================================================
juce::PopupMenu PluginEditor::buildOptionsMenu() const
{
    juce::PopupMenu menu;
    menu.addItem(aboutItem, "About");

    juce::PopupMenu guides;
    guides.addItem(englishGuideItem, "English");
    guides.addItem(germanGuideItem, "German");
    guides.addItem(japaneseGuideItem, "Japanese");
    menu.addSubMenu("User Guide", guides);

    menu.addItem(setDefaultSizeItem, "Set Default Size");

    const auto option = processor.getStateProperty(kGlobalThemeKey, kExtraTag).toString();
    juce::PopupMenu themes;
    // Exactly one theme item is ticked, and any stored option other than new or old counts as
    // Preset.
    themes.addItem(newThemeItem, "New", true, option == kNewTheme);
    themes.addItem(oldThemeItem, "Old", true, option == kOldTheme);
    themes.addItem(presetThemeItem, "Preset", true, option != kNewTheme && option != kOldTheme);
    menu.addSubMenu("Theme Settings", themes);
    return menu;
}

void PluginEditor::buttonClicked(juce::Button* button)
{
    if (button != &menuButton)
        return;

    // The menu is kept in a member, which the destructor clears. The zero-size target area at the
    // mouse position opens the menu under the pointer.
    optionsMenu = buildOptionsMenu();
    const auto mouse = juce::Desktop::getMousePosition();
    // The result may arrive after the host closed the window.
    optionsMenu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({mouse.x, mouse.y, 0, 0}),
                              [safeThis = juce::Component::SafePointer<PluginEditor>(this)](int result)
                              {
                                  if (safeThis != nullptr)
                                      safeThis->handleMenuResult(result);
                              });
}

void PluginEditor::handleMenuResult(int itemId)
{
    switch (itemId)
    {
    case aboutItem:
        processor.updateInfoStrings();
        showAboutOverlay();
        break;
    case englishGuideItem:
        openUserGuide(0);
        break;
    case germanGuideItem:
        openUserGuide(1);
        break;
    case japaneseGuideItem:
        openUserGuide(2);
        break;
    case setDefaultSizeItem:
        // The panel's size is stored, not the editor's, so an oversized host window never records
        // its surround. The size goes to a file in the presets folder and into the state, and both
        // flags mark the state as changed.
        PresetFiles::writeDefaultSize(processor.presetsFolder, static_cast<float>(gui.getWidth()),
                                      static_cast<float>(gui.getHeight()));
        gui.storeEditorSize();
        processor.stateChangedFlag = true;
        processor.pendingModified = true;
        break;
    case newThemeItem:
    case oldThemeItem:
    case presetThemeItem:
    {
        const auto& option = itemId == newThemeItem   ? kNewTheme
                             : itemId == oldThemeItem ? kOldTheme
                                                      : kPresetTheme;
        // The theme option is kept in two places, the state and a file in the presets folder, and
        // applyTheme then reads it back from the state.
        processor.setStateProperty(option, kGlobalThemeKey, kExtraTag);
        PresetFiles::writeGlobalThemeOption(processor.presetsFolder, option);
        applyTheme();
        processor.stateChangedFlag = true;
        processor.pendingModified = true;
        break;
    }
    default:
        break;
    }
}

void PluginEditor::buildUserGuidePaths()
{
    for (size_t i = 0; i < guideEndings.size(); ++i)
    {
        // Without a documents folder there is no guide to open: an empty path ends in the warning
        // rather than in a path from the file system's root.
        const auto base = platform::getCommonDocumentsFolder();
        userGuidePaths[i] = base == juce::File()
                                ? juce::String()
                                : base.getChildFile(guideFolder + guideEndings[i]).getFullPathName();
    }
}

void PluginEditor::openUserGuide(int languageIndex)
{
    const auto& path = userGuidePaths[static_cast<size_t>(languageIndex)];
    // Existence is checked on each request, and an empty path from a missing documents folder goes
    // straight to the alert.
    if (path.isEmpty() || !juce::File(path).existsAsFile())
    {
        showFileMissingAlert();
        return;
    }

    // The launcher's verdict may come after the host closed the window.
    const juce::File guide(path);
    const auto tellUser = [safeThis = juce::Component::SafePointer<PluginEditor>(this), guide]
    {
        if (safeThis != nullptr)
            safeThis->showGuideNotOpenedAlert(guide);
    };
    // The opener either refuses at once by returning false, or reports later through tellUser;
    // both paths lead to the same alert.
    if (!platform::DocumentOpener::get().openDocument(guide, tellUser))
        tellUser();
}

void PluginEditor::showFileMissingAlert()
{
    showWarning("WARNING", "File does not exist!", 300);
}

void PluginEditor::showGuideNotOpenedAlert(const juce::File& guide)
{
    showWarning("WARNING",
                "The user guide could not be opened: no application for PDF files was found.\n\n"
                "Open it with a PDF viewer of your choice:\n" +
                    guide.getFullPathName(),
                460);
}

void PluginEditor::showWarning(const juce::String& title, const juce::String& message, int width)
{
    // Only one warning is up at a time: any previous one is deleted before the new one replaces
    // it.
    delete warningDialog.getComponent();
    warningDialog = platform::DocumentOpener::get().showWarning(title, message, width);
}

// A host may hide the window and keep the editor (Ardour does when the user closes the plug-in
// window): the messages go then as they go with the editor, rather than stay over the session.
// The window's state is asked of the display only while a message is up.
void PluginEditor::closeMessagesOnceHidden()
{
    auto& presetPanel = gui.presetPanel;
    if ((warningDialog == nullptr && !presetPanel.isShowingMessage()) || platform::isVisibleOnScreen(*this))
        return;

    delete warningDialog.getComponent();
    presetPanel.closeMessage();
}
