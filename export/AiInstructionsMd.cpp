#include <algorithm>
#include <system_error>

#include "export/ExportGenerators.h"
#include "export/TextTemplate.h"
#include "project/PluginFileName.h"

namespace qv::exporting {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCustomElementsFolder = "Custom Ui Elements";

constexpr std::string_view kEmptyInventory = "(no asset files found - the library is populated in the\n"
                                             "Designer Assets page and copied here on export)";

// @NAME@ is the plug-in name as a code span, @FILE@ the name as it stands in
// file names, @INVENTORY@ the inventory lines and @FORMATS@ the format tokens.
constexpr std::string_view kTemplate = R"md(# @NAME@ - Quorvel plugin project

This folder is a plug-in project exported by the
Quorvel Designer. `@FILE@.qvproj` is the single source of
truth for the plug-in identity, formats, parameters and the generated
interface tree. `source/PluginEntry.cpp` is the generated plug-in
source template with the CLAP/VST3/AAX/AU/Standalone entry points.
Build instructions and presets are in `README-BUILD.md` and
`CMakePresets.json`.

## Code layout (`source/PluginEntry.cpp`)

The generated entry point is organised in sections, in this order:

- **Identity + parameters** (top): name/ID/version constants and the
  parameter tables `kParamNames/Mins/Maxs/Defaults/Steps/`
  `Units/DefaultNorm`, generated from Plugin Setup and the `.qvproj`
  design. Change parameters in the Designer and re-export instead of
  editing the tables: re-export overwrites this file, so your own
  edits belong in the marked replaceable bodies.
- **Template DSP**: `TemplateSynth` and the `process()` bodies are
  placeholders; the first parameter is a linear gain when its range
  lies within [0, 4] (else the audio stays at unity gain) and synths
  render a sine voice. `process()` must stay real-time safe: no allocation,
  locks, file or console I/O. The bundle links no Quorvel SDK; in the
  SDK, `qv::dsp::Biquad` offers Lowpass/Highpass/Bandpass/Notch/
  Allpass/Peaking/LowShelf/HighShelf filters (RBJ) plus
  `MagnitudeResponse(freqHz)` for drawing summed EQ curves.
- **Editor scaffold**: `PaintQvEditor`, `QvEditorCanvas`,
  `QvEditorState` (see the next section).
- **CLAP entry** (`QV_FORMAT_CLAP`): descriptor, audio and note ports,
  params get/flush, state save/load, `clap.gui` editor.
- **VST3 entry** (`QV_FORMAT_VST3`): single-component effect with
  RangeParameters, note events, state and the `IPlugView` editor.
- **AAX / AU / Standalone entries**: native AAX effect, AUv2 factory,
  and a console WAV-render app for smoke-testing the DSP without a
  host.

## Editor (GUI)

`PaintQvEditor()` is the one function to replace for a custom
interface. It records drawing commands into `QvEditorCanvas`
(`FillRect`, `FillCircle`, `DrawLine`, `FillPath`, `StrokePath`,
`DrawText`), the same display-list shape as the SDK's
`qv::gfx::Canvas`, including `Path` polygons and polylines. The
scaffold draws a dark panel, the plug-in title and one draggable knob
per parameter; the knob hit rectangles are kept in `QvKnobHit`.

- **Spectrum analyzer + meters (included)**: the bottom strip shows a
  live spectrum (48 log bands, 20 Hz..20 kHz), the right strip L/R
  peak+RMS meters. The audio thread feeds a lock-free ring buffer
  (`QvFeedAnalysis`); the Hann FFT and the meter ballistics run on the
  GUI thread in `Process()`, never in `process()`. Draw an EQ curve
  over the spectrum through the `overlay` callback in
  `QvEditorParams` (geometry: `QvSpectrumRect`). There is no LUFS or
  true-peak metering.
- **Windows**: embedded HWND child window, GDI replay,
  double-buffered. CLAP hosts use `clap.gui` with the win32 API, VST3
  hosts `IPlugView` via `createView("editor")` plus
  `IParameterFinder`. A vertical drag over 150 px covers the full
  range; the mouse wheel also edits. Fixed size 640x360 physical
  pixels; `set_scale` is stored in `QvEditorState::scale`.
- **Parameter changes from the GUI**: CLAP: the editor writes the
  value, marks it changed and calls `request_flush`; `ParamsFlush`
  emits `CLAP_EVENT_PARAM_VALUE` events. VST3: `beginEdit` on press,
  `performEdit` plus `setNormalized` on move, `endEdit` on release.
- **macOS**: embedded NSView subview with CoreGraphics replay; the
  plug-in CMake module detects `@interface` in the sources. CLAP
  hosts use the `cocoa` window API, VST3 hosts pass an NSView parent.
  Canvas coordinates are top-left and y-down; the replay flips Y.
- **Linux**: X11 child window with Cairo replay on a dedicated event
  thread. Needs `libx11-dev libcairo2-dev`; without them the editor
  is a stub and hosts show generic sliders. CLAP uses the `x11`
  window API, VST3 passes an X11 embed window ID.
- **Headless screenshot (CI)**: run the standalone app with
  `QV_EDITOR_SCREENSHOT=<path.png>` to render the editor off-screen.
- **Skia path (SDK builds)**: with `QV_GFX_HAS_SKIA` the same display
  list can be replayed with `qv::gfx::ReplayToSkia`. The exported
  bundle has no Skia dependency and builds with the CLAP/VST3 headers
  only.
- **AAX/AU**: custom editors from the same scaffold; hosts fall back
  to generic editors when the view cannot be created.

## UI asset library (`UI Generation/`)

The Designer keeps the plug-in's visual assets in `UI Generation/`
next to this file:

- `UI Generation/<Project>DesigneUi/`: generated plug-in UI
  variations, the MASTER PLUGIN UI gallery (`<Project>-<id>.png` /
  `.jpg`).
- `UI Generation/Ui Backgrounds/`: extracted backgrounds
  (`<Project>-bg-<n>.png` / `.jpg`).
- `UI Generation/Ui Elements/`: elements extracted onto transparency
  (`<Project>-el-<n>.png` / `.jpg`).
- `UI Generation/Custom Ui Elements/`: user uploads: single images
  (`.png`, `.jpg`, `.jpeg`, `.webp`), SVG files (`.svg`) and PNG
  sequence folders, one per animated element, each with a
  `sequence.json` holding `name`, `fps`, `frames`, `width`, `height`.
- `UI Generation/assets-index.json`: machine-readable index of the
  whole library (kind, relative path, width/height, and fps/frames
  for sequences), maintained by the Designer. Read it first.

When asked about the design, look in `UI Generation/` first. Open and
view the PNG/JPG/WebP images, read `.svg` files directly as XML text,
and never guess what an asset shows from its file name.

Current inventory at export time:

@INVENTORY@

New assets are created in the Designer (Assets page); files
dropped into `UI Generation/Custom Ui Elements/` are picked up
by the Designer on next load. Formats selected in Plugin Setup: @FORMATS@.

## Plugin Setup settings (you may edit these)

Identity, formats and build settings live in the `<Project>.qvproj`
file in this folder, sections `description` and `build`: the same
values the Plugin Setup page shows. You may read and change them; the
Designer watches the file and reloads the page live. Do not edit the
`design`/`qvu` sections (the visual layout) by hand.

`description` fields:

- `name`, `vendor`, `version`: name and vendor are required; version
  is semver X.Y.Z.
- `bundleId`: required, reverse-DNS, for example "com.vendor.plugin".
- `uniqueId`, `manufacturerCode`, `auSubtype`: exactly 4 printable
  characters each.
- `formats`: a JSON array of the tokens `vst3`, `audiounit`, `aax`,
  `clap` and `standalone`, at least one, for example
  `["vst3", "clap"]`.
- `numInputs`/`numOutputs`, `channelLayout`: audio channels, at least
  1 output; layouts Mono/Stereo/2.1/5.0/5.1/7.1/7.1.4, whose channel
  count must match `numOutputs`.
- `isSynth`, `midiInput`, `midiOutput`, `midiInputs`, `midiOutputs`,
  `latencySamples`, `tailSamples`, `supportsPresets`.
- `copyright`, `website`, `email`, `pluginDescription`, `lv2Uri`: the
  website must contain a full stop and the email an at sign; `lv2Uri`
  starts with `http://`, `https://` or `urn:`.
- `auMainType`, `auExportPrefix`, `teamId`: `auMainType` is
  kAudioUnitType_Effect/_Instrument/_Generator; a synth with Effect
  is invalid.
- `aaxManufacturerId`, `aaxProductId`: derived from the vendor and
  product name when 0; use registered Avid IDs for a commercial
  release.
- `vst3Category`, `aaxCategory`, `clapFeatures`: comma lists; Fx XOR
  Instrument.
- `minMacOs`, `minWindows`.

`build` fields:

- `projectFolder`, `activeIde`, `buildType`: this folder;
  vscode/visualstudio/xcode; Release/Debug.
- `vst3SdkDir`, `aaxSdkDir`, `clapSdkDir`, `auSdkDir`: SDK roots;
  empty means auto-detection or an environment fallback at configure
  time.

Rules: keep the file valid JSON. After changing formats or SDK
folders, tell the user to re-export (Launch IDE in the Designer) and
to reconfigure CMake (Delete Cache) so the presets pick the values
up. The Designer validates on load and shows problems on the Plugin
Setup page.

## Slicing a generated UI into controls (do this yourself)

A generated UI comes as three images: the whole panel
(`<Project>DesigneUi/<Project>-<id>.png`), its background
(`Ui Backgrounds/<Project>-bg-<n>.png`) and its controls on
transparency (`Ui Elements/<Project>-el-<n>.png`).

0. **Check the existing design first**: `<Project>.qvproj` may
   already hold nodes for this UI from an earlier import, with names,
   boxes, ranges and pivots to reuse. Pivot conventions: knob = cap
   centre, fader/slider = thumb centre.
1. **View all three images** instead of guessing from their names.
   Knobs rotate around a pivot, faders slide, buttons toggle, meters
   and displays are static decoration. Controls baked into the
   background (alpha 0 in the elements layer) need no slice.
2. **Detect element boxes**: run
   `qv_ui_slice analyze "UI Generation/Ui Elements/<Project>-el-<n>.png" 0 16`.
   Args are `[mergeDist] [alphaThresh]` (defaults 16/16). A merge
   distance of 0 keeps components apart; the default merges
   neighbours such as an LED and its button. The tool prints the
   candidate boxes as JSON and writes the numbered overlay
   `<elements>_analyze.png` next to the input. The tool is
   `tools/qv_ui_slice` in this project (copied at export; `.exe` on
   Windows), otherwise next to the Designer application (the same
   `bin/` as `qv_designer_app`; search the Quorvel repository
   recursively for `qv_ui_slice*`). The Designer's Review Slices ->
   Re-slice button runs it too. Without the tool, estimate the boxes
   by viewing the image.
3. **Write the manifest** next to the elements image as
   `UI Generation/Ui Elements/<Project>-el-<n>.manifest.json`, after
   this example:
   ```json
   { "source": "<Project>-el-<n>.png", "imageSize": [1072, 624],
     "padding": 6, "snapMargin": 24, "alphaThreshold": 16,
     "controls": [
       { "name": "rotation_dial", "type": "knob",
         "box": [x, y, w, h], "pivot": [x, y],
         "min": 0, "max": 360, "default": 0, "unit": "deg" } ] }
   ```

   `box`/`pivot` are absolute pixels of the elements image. `type` is
   free-form (`knob`, `fader`, `button`, `meter`, `led`, `display`,
   `decoration`, ...); knob/fader/button become plug-in parameters.
   Give every control a semantic name.
   **Field ownership**: the slicer consumes `padding` (6),
   `snapMargin` (24), `alphaThreshold` (16) and per control
   `box`/`pivot`/`snapMargin`/`padding`/`snap`; the Designer import
   consumes `min`/`max`/`default`/`unit`/`step`, where `default` is a
   real-world value inside [min, max], not normalised.
   **Snap behaviour**: slicing snaps each box to the alpha bounding
   box inside the box plus snapMargin, so it may take in neighbours;
   the tool warns on standard error when a snap region holds several
   components. Touching elements need `"snapMargin": 0` with tight
   boxes, or `"snap": false`. Knob boxes hold only the rotating cap,
   with the pivot at the cap's visual centre; fader and slider boxes
   may include track and handle.
4. **Slice**: `qv_ui_slice slice <elements.png> <manifest.json>
   "UI Generation/Custom Ui Elements"` writes one PNG per control and
   `slice-report.json` with the final boxes, pivots and per-slice
   `alphaCoverage`. The Assets page picks the new images up.
5. **Verify**: transparent areas look black in many viewers. Check
   `alphaCoverage` in the report, or sample the raw alpha, before
   calling a slice wrong.
6. **Hand back to the Designer**: the user opens Assets -> Review
   Slices... (boxes and pivots can be dragged; Re-slice re-runs the
   tool), then Import to Design (which saves the project), then
   launches VS Code or Visual Studio to re-export and build. The
   background is added to the design from `Ui Backgrounds/` on
   import.

Never hand-edit the generated parameter and image tables in
`source/PluginEntry.cpp` for sliced layouts: the Designer design is
the source of truth, and re-export regenerates the tables.
)md";

// Path texts are UTF-8; the file system gets them in its own encoding.
fs::path NativePath(std::string_view text) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

String Utf8Name(const fs::path& path) {
    const std::u8string text = path.u8string();
    return String(reinterpret_cast<const char*>(text.data()), text.size());
}

bool IsRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(fs::status(path, error));
}

bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(fs::status(path, error));
}

size_t CountRegularFiles(const fs::path& folder) {
    size_t count = 0;
    for (const String& name : SortedEntryNames(folder))
        if (IsRegularFile(folder / NativePath(name))) ++count;
    return count;
}

String InventoryLines(const std::vector<String>& inventory) {
    if (inventory.empty()) return String(kEmptyInventory);
    String lines;
    for (const String& entry : inventory) {
        if (!lines.empty()) lines += '\n';
        lines += "- " + CodeSpan(entry);
    }
    return lines;
}

} // namespace

std::vector<String> SortedEntryNames(const std::filesystem::path& folder) {
    std::vector<String> names;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // A listing that fails part-way keeps the names read before the failure.
    while (!error && it != fs::directory_iterator()) {
        names.push_back(Utf8Name(it->path().filename()));
        it.increment(error);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<String> ScanUiAssets(const Path& assetRoot) {
    std::vector<String> inventory;
    const String& text = assetRoot.Text();
    const fs::path root = NativePath(text);
    if (text.empty() || !IsFolder(root)) return inventory;
    for (const String& name : SortedEntryNames(root)) {
        const fs::path entry = root / NativePath(name);
        if (IsRegularFile(entry)) {
            inventory.push_back(name);
            continue;
        }
        if (!IsFolder(entry)) continue;
        const bool custom = name == kCustomElementsFolder;
        for (const String& inner : SortedEntryNames(entry)) {
            const fs::path item = entry / NativePath(inner);
            if (custom && IsFolder(item)) {
                inventory.push_back(String(kCustomElementsFolder) + "/" + inner + "/ (PNG sequence, " +
                                    std::to_string(CountRegularFiles(item)) +
                                    " frame file(s); see sequence.json)");
            } else if (IsRegularFile(item)) {
                inventory.push_back(name + "/" + inner);
            }
        }
    }
    return inventory;
}

String AiInstructionsMd(const ExportRequest& request, const std::vector<String>& inventory) {
    const plugin::PluginDescription& description = request.project.description;
    const String fileName = plugin::FileNameElement(description.name);
    const String lines = InventoryLines(inventory);
    const String formats = FormatTokens(description);
    // The name may come from someone else's project: as a code span it cannot
    // add a heading or an instruction of its own.
    const String name = CodeSpan(description.name);
    return FillTemplate(
        kTemplate, {{"@NAME@", name}, {"@FILE@", fileName}, {"@INVENTORY@", lines}, {"@FORMATS@", formats}});
}

} // namespace qv::exporting
