/*
 * Renders an HTML page into an RGBA canvas on a thread of its own and hands the pixels to a
 * callback. The public calls queue work, which the thread takes in order, so the page, its fonts
 * and its pictures belong to that thread and need no lock; the mutex guards the queue, the flags
 * and the callback. A load, or a mouse event that changes the look, repaints the whole canvas and
 * then calls back on the same thread. Links, style sheets and pictures pass through
 * `Document::resolve`, which holds them to the first page's folder.
 */
#include "vr/html/OffscreenHTML.h"

#include "base/Log.h"

#include <fontconfig/fontconfig.h>
#include <fstream>
#include <ft2build.h>
#include <litehtml.h>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include FT_FREETYPE_H

namespace Yx {
namespace {

namespace fs = std::filesystem;

/// What the page gets before its own style: the usual look of the elements that a panel page uses.
constexpr const char* BaseStyle = R"(
html, body, div, p, h1, h2, h3, h4, ul, ol, li, table, form, header, footer, section, nav, main, article { display: block; }
head, style, script, title, meta, link { display: none; }
li { display: list-item; list-style-type: disc; }
ul, ol { margin: 0.5em 0; padding-left: 1.5em; }
body { margin: 8px; }
p { margin: 0.5em 0; }
h1 { font-size: 2em; font-weight: bold; margin: 0.4em 0; }
h2 { font-size: 1.5em; font-weight: bold; margin: 0.4em 0; }
h3 { font-size: 1.2em; font-weight: bold; margin: 0.4em 0; }
b, strong { font-weight: bold; }
i, em { font-style: italic; }
a { color: #0645ad; text-decoration: underline; cursor: pointer; }
table { display: table; }
tr { display: table-row; }
td, th { display: table-cell; padding: 2px; }
img { display: inline-block; }
br { display: block; }
)";

/// More than any page, style sheet or picture of a panel needs.
constexpr std::uintmax_t LargestFile = 64 << 20;

/// A plain file of a sensible size; a device, a pipe or a folder is none.
bool isReadableFile(const fs::path& file)
{
    // With an error code, a missing file or a folder without access gives false instead of an
    // exception.
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        return false;
    const auto size = fs::file_size(file, error);
    return !error && size <= LargestFile;
}

// The result is empty both for a file that cannot be read and for one with nothing in it; `open`
// treats the two alike.
std::string readFile(const fs::path& file)
{
    if (!isReadableFile(file))
        return {};
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool isRemote(std::string_view url)
{
    const size_t colon = url.find(':');
    // A colon at index 1 is taken for a drive letter, so "C:/a.html" is local, while "http:" and
    // "data:" count as remote.
    return colon != std::string_view::npos && colon > 1 && url.substr(0, colon) != "file";
}

/// A local path from a link or a source, relative to the page's folder.
fs::path localPath(std::string_view url, const fs::path& folder)
{
    if (url.starts_with("file://"))
        url.remove_prefix(7);
    // A query or fragment is no part of the file name: "a.html?x#y" becomes "a.html". With
    // neither, `substr` keeps the whole text.
    const std::string_view plain = url.substr(0, url.find_first_of("?#"));
    const fs::path path(plain);
    // Without its "." and "..", so that a symlink on the way is resolved where the system would follow it.
    return (path.is_absolute() ? path : folder / path).lexically_normal();
}

/// Decodes UTF-8; a broken sequence gives U+FFFD.
std::u32string codePointsOf(std::string_view text)
{
    std::u32string points;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte tell the length: 0xE2 >> 4 is 14, so three bytes. A
        // continuation byte in this place gives 0.
        const int length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : lead >> 3 == 30 ? 4 : 0;
        // A bad lead or a sequence cut off by the end of the text costs one byte, and decoding
        // resumes at the next.
        if (length == 0 || i + length > text.size()) {
            points.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask drops the length bits. For E2 82 AC it leaves 2, and the two following bytes
        // add six bits each, which makes 0x20AC.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(point);
        i += length;
    }
    return points;
}

// What one font handle stands for. The face is borrowed from `Document::faces` and may serve
// several records of different sizes, which is why the size is kept here.
struct FontRecord {
    FT_Face face = nullptr;
    int size = 16; ///< In pixels.
    int ascent = 0, descent = 0, height = 0;
    bool underline = false;
};

} // namespace

/// The page and what litehtml asks of a painter: fonts from fontconfig and FreeType, pictures from OpenCV, and an
/// RGBA canvas. Lives on the renderer's thread.
struct OffscreenHTML::Document : litehtml::document_container {
    /// The folder of the first page, which the panel keeps to: its links, style sheets and pictures lie in it.
    fs::path root;
    // Where relative names start from. Unlike `root`, it moves with each page and with `<base>`.
    fs::path folder;
    litehtml::context context;
    litehtml::document::ptr page;
    std::vector<unsigned char> canvas = std::vector<unsigned char>(size_t(Width) * Height * 4);
    // The clips in force, innermost last; `clipBox` intersects them all.
    std::vector<litehtml::position> clips;
    // Set by `on_anchor_click` in the middle of an event and taken by `sendClickEvent` after it.
    std::optional<fs::path> pendingLink;

    FT_Library library = nullptr;
    // Keyed by family, weight and slant. A failed search is kept as null, so it is not repeated.
    std::map<std::string, FT_Face> faces;
    std::map<litehtml::uint_ptr, FontRecord> fonts;
    // Starts at 1, so that 0 is never the handle of a font.
    litehtml::uint_ptr nextFont = 1;
    std::map<std::string, cv::Mat> images; ///< RGBA, by resolved path.

    Document()
    {
        FT_Init_FreeType(&library);
        context.load_master_stylesheet(BaseStyle);
    }
    virtual ~Document()
    {
        // The order matters: the page gives its fonts back through `delete_font` while it goes,
        // and the faces must be released before the library that owns them.
        page.reset();
        for (auto& [name, face] : faces)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
    }

    /// The file that a link or a source names, when it lies in the first page's folder.
    std::optional<fs::path> resolve(std::string_view url, const fs::path& base) const
    {
        std::error_code error;
        // Symlinks are resolved before the comparison, so a link inside the folder that points out
        // of it is refused. The comparison goes by path components: "/a/panel" does not admit
        // "/a/panel2/x", as a comparison of plain text would.
        const fs::path file = fs::weakly_canonical(localPath(url, base), error);
        if (error)
            return {};
        // What is left unresolved does not exist, so no symlink in it can lead elsewhere once the file is read.
        if (std::mismatch(root.begin(), root.end(), file.begin(), file.end()).first != root.end()) {
            log(LogLevel::Warning, "The panel reads nothing outside the folder of its page: " + file.string());
            return {};
        }
        return file;
    }

    void open(const fs::path& file)
    {
        // Only the first page sets the root; pages reached by links leave it alone.
        if (root.empty()) {
            std::error_code error;
            root = fs::weakly_canonical(file, error).parent_path();
        }
        std::string html = readFile(file);
        // A message page takes the place of one that is unreadable or empty, so the panel still
        // shows something.
        if (html.empty()) {
            log(LogLevel::Error, "The panel page cannot be read: " + file.string());
            html = "<html><body><p>The page " + file.filename().string() + " cannot be read.</p></body></html>";
        }
        // The page's `<base>` moves the folder while the page is built; a page that cannot be built leaves the one
        // on show, and its folder, as they were.
        const fs::path shown = std::exchange(folder, file.parent_path());
        try {
            auto next = litehtml::document::createFromUTF8(html.c_str(), this, &context);
            // Lines wrap at the canvas width, but the height is free: what runs below the canvas
            // is cut off when painting.
            next->render(Width);
            page = std::move(next);
        } catch (...) {
            folder = shown;
            throw;
        }
    }

    void paint()
    {
        // A paint cut short leaves no clip behind for the next.
        clips.clear();
        // Every byte becomes 255, which is opaque white, so a page without a background appears on
        // white.
        std::fill(canvas.begin(), canvas.end(), 255);
        if (!page)
            return;
        const litehtml::position clip(0, 0, Width, Height);
        // The first argument comes back as the first argument of the drawing calls below, which
        // ignore it and use the members.
        page->draw(reinterpret_cast<litehtml::uint_ptr>(this), 0, 0, &clip);
    }

    // Canvas

    litehtml::position clipBox() const
    {
        litehtml::position box(0, 0, Width, Height);
        for (const auto& clip : clips) {
            const int left = std::max(box.left(), clip.left()), top = std::max(box.top(), clip.top());
            const int right = std::min(box.right(), clip.right()), bottom = std::min(box.bottom(), clip.bottom());
            // Clips that do not meet give an empty box and no negative size: 0 to 100 with 150 to
            // 200 has left 150 and right 100, so width 0.
            box = litehtml::position(left, top, std::max(0, right - left), std::max(0, bottom - top));
        }
        return box;
    }

    void blend(int x, int y, litehtml::web_color color, unsigned coverage = 255)
    {
        // The colour's own alpha and the glyph's coverage multiply: 128 and 128 give 64.
        const unsigned alpha = color.alpha * coverage / 255;
        if (x < 0 || y < 0 || x >= Width || y >= Height || alpha == 0)
            return;
        unsigned char* pixel = &canvas[(size_t(y) * Width + x) * 4];
        const unsigned char source[3] = {color.red, color.green, color.blue};
        for (int k = 0; k < 3; ++k)
            pixel[k] = static_cast<unsigned char>((source[k] * alpha + pixel[k] * (255 - alpha)) / 255);
        pixel[3] = 255;
    }

    void fill(const litehtml::position& area, litehtml::web_color color)
    {
        // Clipping before the loops also bounds their work to the canvas, however large the area
        // is.
        const litehtml::position clip = clipBox();
        const int left = std::max(area.left(), clip.left()), right = std::min(area.right(), clip.right());
        const int top = std::max(area.top(), clip.top()), bottom = std::min(area.bottom(), clip.bottom());
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x)
                blend(x, y, color);
        }
    }

    // Fonts

    FT_Face faceFor(const std::string& family, int weight, bool italic)
    {
        // The exact weight is in the key although only bold or regular is asked for below, so
        // weights 300 and 400 each open a face.
        const std::string key = family + ':' + std::to_string(weight) + (italic ? ":i" : "");
        if (const auto found = faces.find(key); found != faces.end())
            return found->second;
        FT_Face face = nullptr;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* file = nullptr;
            // The file name belongs to `match`, so the face has to be opened before `match` is
            // destroyed.
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
                FT_New_Face(library, reinterpret_cast<const char*>(file), 0, &face);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        faces[key] = face;
        return face;
    }

    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* metrics) override
    {
        std::string family = faceName ? faceName : "";
        // Takes the first name of a CSS font list and then strips its quotes: "'My Font', serif"
        // gives "My Font". The other names are not tried, as fontconfig finds a substitute by
        // itself.
        family = family.substr(0, family.find(','));
        std::erase_if(family, [](char c) { return c == '"' || c == '\''; });
        if (family.empty() || family == "sans-serif")
            family = "DejaVu Sans";
        FontRecord record;
        record.face = faceFor(family, weight, italic == litehtml::fontStyleItalic);
        record.underline = decoration & litehtml::font_decoration_underline;
        record.size = std::max(1, size);
        if (record.face) {
            FT_Set_Pixel_Sizes(record.face, 0, FT_UInt(std::max(1, size)));
            // FreeType counts in 1/64 of a pixel, so 960 becomes 15. Its descender is negative
            // below the baseline, while litehtml takes a positive descent.
            record.ascent = int(record.face->size->metrics.ascender >> 6);
            record.descent = int(-record.face->size->metrics.descender >> 6);
            record.height = int(record.face->size->metrics.height >> 6);
        } else {
            // Without a face the layout still needs measures: size 20 gives ascent 16, descent 4
            // and height 20.
            record.ascent = size * 4 / 5, record.descent = size / 5, record.height = size;
        }
        if (metrics) {
            metrics->ascent = record.ascent;
            metrics->descent = record.descent;
            metrics->height = record.height;
            metrics->x_height = size / 2;
            // Underlined text needs its spaces drawn, or the line would break between words.
            metrics->draw_spaces = record.underline;
        }
        fonts[nextFont] = record;
        return nextFont++;
    }

    void delete_font(litehtml::uint_ptr font) override { fonts.erase(font); }

    /// Sets the face's size again, as another font may share the face.
    const FontRecord* use(litehtml::uint_ptr font)
    {
        const auto found = fonts.find(font);
        // On null, `text_width` falls back to an estimate and `draw_text` draws nothing.
        if (found == fonts.end() || !found->second.face)
            return nullptr;
        FT_Set_Pixel_Sizes(found->second.face, 0, FT_UInt(found->second.size));
        return &found->second;
    }

    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override
    {
        const FontRecord* record = use(font);
        if (!record)
            return int(std::strlen(text)) * 8;
        // Summed in 1/64 of a pixel and converted once at the end: three advances of 640 make
        // 1920, so 30 pixels. A character that fails to load adds nothing.
        long width = 0;
        for (const char32_t point : codePointsOf(text)) {
            if (FT_Load_Char(record->face, point, FT_LOAD_DEFAULT) == 0)
                width += record->face->glyph->advance.x;
        }
        return int(width >> 6);
    }

    void draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                   litehtml::web_color color, const litehtml::position& pos) override
    {
        const FontRecord* record = use(font);
        if (!record)
            return;
        const litehtml::position clip = clipBox();
        int penX = pos.x;
        // `pos` is the top of the text box, while glyphs are placed from the baseline, one ascent
        // lower.
        const int baseline = pos.y + record->ascent;
        for (const char32_t point : codePointsOf(text)) {
            if (FT_Load_Char(record->face, point, FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot glyph = record->face->glyph;
            const FT_Bitmap& bitmap = glyph->bitmap;
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                // `bitmap_top` counts upwards from the baseline: with the baseline at 100 and a
                // value of 12, the first row is 88.
                const int y = baseline - glyph->bitmap_top + int(row);
                for (unsigned col = 0; col < bitmap.width; ++col) {
                    const int x = penX + glyph->bitmap_left + int(col);
                    if (x >= clip.left() && x < clip.right() && y >= clip.top() && y < clip.bottom())
                        blend(x, y, color, bitmap.buffer[row * bitmap.pitch + col]);
                }
            }
            penX += int(glyph->advance.x >> 6);
        }
        // The pen's whole way is underlined, spaces included, one pixel below the baseline.
        if (record->underline)
            fill(litehtml::position(pos.x, baseline + 1, penX - pos.x, 1), color);
    }

    // There are 96 pixels and 72 points to an inch, so 12 points make 16 pixels.
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 16; }
    const litehtml::tchar_t* get_default_font_name() const override { return "DejaVu Sans"; }

    void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& marker) override
    {
        // Whatever marker the list asks for, a filled square is drawn, centred, half the box's
        // shorter side and at least 2 pixels wide.
        const int side = std::max(2, std::min(marker.pos.width, marker.pos.height) / 2);
        fill(litehtml::position(marker.pos.x + (marker.pos.width - side) / 2,
                                marker.pos.y + (marker.pos.height - side) / 2, side, side),
             marker.color);
    }

    // Pictures

    const cv::Mat* image(const litehtml::tchar_t* source, const litehtml::tchar_t* baseUrl)
    {
        if (!source || !*source || isRemote(source))
            return nullptr;
        // `baseUrl` names a file, such as the style sheet that `import_css` reports, so its folder
        // is the base.
        const fs::path base = baseUrl && *baseUrl ? localPath(baseUrl, folder).parent_path() : folder;
        const auto file = resolve(source, base);
        if (!file)
            return nullptr;
        const std::string path = file->string();
        // Pictures are cached by resolved path, so different spellings of one file share an entry.
        auto found = images.find(path);
        if (found == images.end()) {
            // The picture goes through two steps: first to 8 bits a channel, where a 16-bit 65535
            // over 257 gives 255 and a float of 1 gives 255, then from OpenCV's blue-first order
            // to RGBA.
            cv::Mat loaded, rgba;
            // A picture that OpenCV refuses (too many pixels, channels it cannot convert) is left out, not the page.
            try {
                if (isReadableFile(*file))
                    loaded = cv::imread(path, cv::IMREAD_UNCHANGED);
                // The canvas takes a byte a channel.
                if (loaded.depth() == CV_16U)
                    loaded.convertTo(loaded, CV_8U, 1 / 257.0);
                else if (loaded.depth() == CV_32F || loaded.depth() == CV_64F)
                    loaded.convertTo(loaded, CV_8U, 255);
                // An empty picture and a depth not converted above both end with an empty `rgba`,
                // which is handled below.
                if (loaded.empty() || loaded.depth() != CV_8U)
                    loaded.release();
                else if (loaded.channels() == 4)
                    cv::cvtColor(loaded, rgba, cv::COLOR_BGRA2RGBA);
                else if (loaded.channels() == 3)
                    cv::cvtColor(loaded, rgba, cv::COLOR_BGR2RGBA);
                else
                    cv::cvtColor(loaded, rgba, cv::COLOR_GRAY2RGBA);
            } catch (const std::exception& failure) {
                log(LogLevel::Warning, std::string("The panel's picture fails: ") + failure.what());
                rgba.release();
            }
            if (rgba.empty())
                log(LogLevel::Warning, "The panel's picture cannot be read: " + path);
            // A failure is stored as an empty picture, so it is read and logged once and not at
            // every paint. Entries of a map stay in place, so the pointer returned below outlasts
            // later insertions.
            found = images.emplace(path, rgba).first;
        }
        return found->second.empty() ? nullptr : &found->second;
    }

    void load_image(const litehtml::tchar_t* source, const litehtml::tchar_t* baseUrl, bool) override
    {
        // The result is dropped on purpose: the call fills the cache that sizing and painting read
        // from.
        image(source, baseUrl);
    }

    void get_image_size(const litehtml::tchar_t* source, const litehtml::tchar_t* baseUrl,
                        litehtml::size& size) override
    {
        // A missing picture measures 0 by 0, so the layout goes on without it.
        const cv::Mat* picture = image(source, baseUrl);
        size.width = picture ? picture->cols : 0;
        size.height = picture ? picture->rows : 0;
    }

    void draw_background(litehtml::uint_ptr, const litehtml::background_paint& background) override
    {
        // The box joins the clips in force for this one call, so colour and picture both stay
        // inside it; the colour goes first, under the picture.
        clips.push_back(background.clip_box);
        fill(background.clip_box, background.color);
        const cv::Mat* picture = image(background.image.c_str(), background.baseurl.c_str());
        const int width = background.image_size.width, height = background.image_size.height;
        if (picture && width > 0 && height > 0) {
            // Only what falls on the canvas is sampled, however large the page makes the picture.
            const litehtml::position clip = clipBox();
            const int left = std::max(clip.left(), background.position_x);
            // Position plus width may exceed an int, so the sum is made in 64 bits; the minimum
            // with the clip brings it back into range.
            const int right = std::min<int64_t>(clip.right(), int64_t(background.position_x) + width);
            const int top = std::max(clip.top(), background.position_y);
            const int bottom = std::min<int64_t>(clip.bottom(), int64_t(background.position_y) + height);
            for (int y = top; y < bottom; ++y) {
                // Takes the nearest source row: a picture of 50 rows shown 200 high reads row 25
                // at 100 pixels below its top.
                const auto row = int(int64_t(y - background.position_y) * picture->rows / height);
                for (int x = left; x < right; ++x) {
                    const auto col = int(int64_t(x - background.position_x) * picture->cols / width);
                    const auto& texel = picture->at<cv::Vec4b>(row, col);
                    blend(x, y, litehtml::web_color(texel[0], texel[1], texel[2], texel[3]));
                }
            }
        }
        clips.pop_back();
    }

    void draw_borders(litehtml::uint_ptr, const litehtml::borders& borders, const litehtml::position& box,
                      bool) override
    {
        // Every visible style is painted as a solid strip. The left and right strips come last and
        // so cover the corners.
        const auto side = [&](const litehtml::border& border, const litehtml::position& area) {
            if (border.width > 0 && border.style != litehtml::border_style_none &&
                border.style != litehtml::border_style_hidden)
                fill(area, border.color);
        };
        side(borders.top, {box.x, box.y, box.width, borders.top.width});
        side(borders.bottom, {box.x, box.bottom() - borders.bottom.width, box.width, borders.bottom.width});
        side(borders.left, {box.x, box.y, borders.left.width, box.height});
        side(borders.right, {box.right() - borders.right.width, box.y, borders.right.width, box.height});
    }

    // The page's surroundings

    void set_caption(const litehtml::tchar_t*) override {}
    void set_base_url(const litehtml::tchar_t* base) override
    {
        // litehtml calls this while the page is being built. A base outside the root resolves to
        // nothing and leaves the folder unchanged.
        if (base && *base && !isRemote(base)) {
            // A base that names a folder is the folder itself; one that names a file, the file's folder.
            if (const auto file = resolve(base, folder))
                folder = fs::is_directory(*file) ? *file : file->parent_path();
        }
    }
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}

    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) override
    {
        // A link to a place within the page does nothing.
        if (!url || !*url || *url == '#')
            return;
        if (isRemote(url)) {
            log(LogLevel::Warning, String("The panel does not fetch ") + url);
            return;
        }
        // The page is replaced once the event is over, as its elements are still in use.
        pendingLink = resolve(url, folder);
    }

    void set_cursor(const litehtml::tchar_t*) override {}

    void transform_text(litehtml::tstring& text, litehtml::text_transform transform) override
    {
        // The casts to unsigned char are required, as `toupper` and `tolower` are undefined for
        // the negative values that a plain char may hold. Capitalizing touches the first byte of
        // the text and no later word.
        if (transform == litehtml::text_transform_uppercase)
            std::ranges::transform(text, text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        else if (transform == litehtml::text_transform_lowercase)
            std::ranges::transform(text, text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        else if (transform == litehtml::text_transform_capitalize && !text.empty())
            text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    }

    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseUrl) override
    {
        if (isRemote(url))
            return;
        // Must be worked out before `baseUrl` is overwritten below.
        const fs::path base = baseUrl.empty() ? folder : localPath(baseUrl, folder).parent_path();
        const auto file = resolve(url, base);
        if (!file)
            return;
        text = readFile(*file);
        // From here on, names inside the sheet are relative to the sheet's own file and not to the
        // page.
        baseUrl = file->string();
    }

    void set_clip(const litehtml::position& box, const litehtml::border_radiuses&, bool, bool) override
    {
        // Rounded corners are ignored; clips are plain rectangles.
        clips.push_back(box);
    }
    void del_clip() override
    {
        if (!clips.empty())
            clips.pop_back();
    }

    void get_client_rect(litehtml::position& client) const override { client = {0, 0, Width, Height}; }

    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override
    {
        // Null lets litehtml build its own element for the tag.
        return nullptr;
    }

    void get_media_features(litehtml::media_features& media) const override
    {
        media.type = litehtml::media_type_screen;
        // The device is as large as the canvas, so media queries on either width give the same
        // answer.
        media.width = media.device_width = Width;
        media.height = media.device_height = Height;
        media.color = 8;
        media.monochrome = 0;
        media.color_index = 256;
        media.resolution = 96;
    }

    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override
    {
        language = "en";
        culture.clear();
    }
};

OffscreenHTML::OffscreenHTML(const std::filesystem::path& page)
{
    // Started in the body, when all members exist. The load may be queued before the thread is
    // ready, since `run` looks at the queue before it sleeps.
    m_thread = std::thread([this] { run(); });
    post([this, page] { load(page); });
}

OffscreenHTML::~OffscreenHTML()
{
    {
        const std::scoped_lock lock(m_mutex);
        // Set under the lock, so the thread cannot miss it between its check and its sleep. Work
        // in progress is finished and queued work is dropped. The join means that this must not
        // run on the panel's own thread, so not from the paint callback.
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void OffscreenHTML::setOnPaintCallback(PaintCallback callback)
{
    {
        const std::scoped_lock lock(m_mutex);
        m_callback = std::move(callback);
    }
    // A page may have been painted before the callback was there, so the new one gets a picture at
    // once.
    post([this] { paint(); });
}

void OffscreenHTML::sendMouseMoveEvent(int x, int y, bool /*pressed*/)
{
    // The document is touched inside queued work, never on the caller's thread. There is no page
    // until a load has succeeded.
    post([this, x, y] {
        litehtml::position::vector redraw;
        if (m_document->page && m_document->page->on_mouse_over(x, y, x, y, redraw))
            paint();
    });
}

void OffscreenHTML::sendClickEvent(int x, int y, bool /*pressed*/)
{
    post([this, x, y] {
        auto& page = m_document->page;
        if (!page)
            return;
        litehtml::position::vector redraw;
        // One click is played as move, press and release. `|=` does not short-circuit, so all
        // three reach the page even when the first has changed it.
        bool changed = page->on_mouse_over(x, y, x, y, redraw);
        changed |= page->on_lbutton_down(x, y, x, y, redraw);
        changed |= page->on_lbutton_up(x, y, x, y, redraw);
        // The link is cleared before it is followed, so a load that throws is not tried again at
        // the next click. `load` paints by itself, so `changed` no longer matters.
        if (const auto link = std::exchange(m_document->pendingLink, std::nullopt))
            load(*link);
        else if (changed)
            paint();
    });
}

void OffscreenHTML::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    // `m_busy` covers work that has left the queue but still runs. From the paint callback this
    // would wait for itself and never return.
    m_changed.wait(lock, [&] { return m_queue.empty() && !m_busy; });
}

void OffscreenHTML::post(std::function<void()> work)
{
    {
        const std::scoped_lock lock(m_mutex);
        m_queue.push_back(std::move(work));
    }
    // The thread and those in `waitUntilIdle` share one condition, so waking a single waiter could
    // wake the wrong one.
    m_changed.notify_all();
}

void OffscreenHTML::run()
{
    // Created before any work is taken, so queued work can rely on the document being there.
    m_document = std::make_unique<Document>();
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        // Tested before the queue, so stopping does not wait for the work still in it.
        if (m_stopping)
            break;
        auto work = std::move(m_queue.front());
        m_queue.pop_front();
        // Set under the same lock as the removal from the queue, or `waitUntilIdle` could see an
        // empty queue and an idle thread before the work has begun.
        m_busy = true;
        // Work runs unlocked, because `paint` takes this mutex itself and callers must be able to
        // queue more meanwhile.
        lock.unlock();
        try {
            work();
        } catch (const std::exception& failure) {
            // A page that asks too much loses that part of its look, not the program.
            log(LogLevel::Error, std::string("The panel could not follow its page: ") + failure.what());
        }
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
    lock.unlock();
    // The document ends on the thread that made and used it, before the destructor's join returns.
    m_document.reset();
}

void OffscreenHTML::load(const std::filesystem::path& page)
{
    // If the page cannot be built, the exception skips the paint and the last picture stays on
    // show.
    m_document->open(page);
    paint();
}

void OffscreenHTML::paint()
{
    m_document->paint();
    PaintCallback callback;
    {
        const std::scoped_lock lock(m_mutex);
        // A copy lets the callback run without the lock, so it may send events or replace itself.
        callback = m_callback;
    }
    if (callback)
        callback(m_document->canvas.data(), Width, Height);
}

} // namespace Yx
