#include "PanelView.h"

#include <algorithm>

#include "Controls.h"
#include "SamplingControl.h"
#include "ofAppRunner.h"
#include "ofBitmapFont.h"
#include "ofGraphics.h"
#include <firmata-client/ofFormat.h>

namespace {
// Pixels at least between the status line and the sampling control.
constexpr int STATUS_GAP = 16;

const ofBatchColor WHITE{255, 255, 255}, GREY{180, 180, 180};
// A plot's top edge below its row's top edge.
constexpr int PLOT_TOP = PanelLayout::INK_TOP;
// A glyph box's bottom edge below its baseline.
constexpr int GLYPH_BOX_BELOW = 3;
// A mode's name in a row, at most (the menu shows it whole).
constexpr std::size_t MODE_CELLS = 7;

std::string padLeft(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}
std::string padRight(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}
}  // namespace

PanelView::PanelView(const ofQuorbel& board, const std::vector<PanelRow>& rows, const PinSettings& settings,
                     const PinFeatures& features, const PortPicker& picker, const I2CArea& i2c)
    : board_(board), rows_(rows), settings_(settings), features_(features), picker_(picker), i2c_(i2c) {}

void PanelView::resize(int width, int height) {
    width_ = width;
    height_ = height;
    relayout();
    menu_.close();
}

void PanelView::newRows() {
    plotRows_ = plotRowsOf(rows_);
    // A board back after a silence or a replug keeps the columns scrolled to.
    relayout();
    menu_.close();
}

void PanelView::relayout() {
    const int first = layout_.firstColumn();
    layout_ = PanelLayout::forArea(plotRows_, PanelLayout::rowArea(width_, height_));
    layout_.scrollTo(first);
    placeI2CArea();
}

void PanelView::placeI2CArea() {
    i2cLeft_ = -1;
    // Only beside every column: the rows never give up room for it.
    if (!i2c_.listed() || layout_.columns() > layout_.visibleColumns()) return;
    if (I2CArea::windowWidth(layout_.columns()) > width_) return;
    i2cLeft_ = I2CArea::leftOf(layout_.columns());
}

bool PanelView::scrollBy(int columns) {
    if (!layout_.scrollTo(layout_.firstColumn() + columns)) return false;
    menu_.close();
    return true;
}

void PanelView::fitWindow(const std::string& status) {
    const int count = int(rows_.size());
    if (sizedFor_ == count) return;
    sizedFor_ = count;
    int w = 0, h = 0;
    PanelLayout::preferredSize(plotRows_, w, h);
    // Wide enough for the status line and the sampling control too (a long
    // device name).
    const int header = 2 * PanelLayout::MARGIN + 8 * int(status.size()) + STATUS_GAP +
                       SamplingControl::width(board_.getSamplingInterval());
    // And for the I2C area beside the columns.
    if (i2c_.listed()) w = std::max(w, I2CArea::windowWidth(PanelLayout::forWindow(plotRows_, w, h).columns()));
    ofSetWindowShape(std::max(w, header), h);
}

void PanelView::draw(const std::string& status, const std::string& problem, bool picking, bool ready) {
    // The first frame shows just the background, so the window appears as
    // soon as an empty one would: the first text drawn costs Mesa's software
    // renderer some 10 ms (it compiles the textured shapes' shader then). The
    // status line follows with the next frame, a frame period later.
    if (ofGetFrameNum() == 0) return;
    const std::string hint = scrollHint(picking);
    const int sampling = ready ? board_.getSamplingInterval() : -1;
    // Rows in columns scrolled away keep an empty picture.
    std::vector<RowPicture> pictures(rows_.size());
    for (int i = 0; i < int(rows_.size()); ++i)
        if (layout_.shown(i)) pictures[std::size_t(i)] = pictureOf(i);

    const std::vector<std::string> i2cLines = i2cShown(ready) ? i2c_.lines() : std::vector<std::string>{};

    const bool whole = !ofIsFrameKept() || picking || pickerOnScreen_ || menu_.isOpen() || menuOnScreen_ ||
                       pictures.size() != onScreen_.size() || layout_ != layoutOnScreen_ ||
                       i2cLines.size() != i2cOnScreen_.size();
    if (whole) {
        // A kept frame still holds the last one's pixels.
        if (ofIsFrameKept()) ofClearArea(0, 0, width_, height_);
        drawStatus(status, problem, hint, picking, ready);
        if (picking) {
            ofSetColor(255, 255, 255);
            picker_.draw();
        }
        for (int i = 0; i < int(rows_.size()); ++i)
            if (layout_.shown(i)) drawRow(i, pictures[std::size_t(i)]);
        drawI2CLines(i2cLines, nullptr);
        menu_.draw();
    } else {
        // Clear every changed area first and draw afterwards: a clear draws
        // the shapes collected before it, and the renderer pays per batch.
        // A row is cleared in its ink band only, and from its value on when
        // its label stands (an analog input's reading and plot): the
        // renderer pays for every pixel it clears.
        const bool statusChanged = status != statusOnScreen_ || problem != problemOnScreen_ ||
                                   hint != hintOnScreen_ || sampling != samplingOnScreen_;
        if (statusChanged) ofClearArea(0, 0, width_, PanelLayout::TOP);
        std::vector<std::pair<int, bool>> changed;  // row, value only
        for (int i = 0; i < int(rows_.size()); ++i) {
            const RowPicture &now = pictures[std::size_t(i)], &before = onScreen_[std::size_t(i)];
            if (now == before) continue;
            const bool valueOnly = now.sameLabel(before);
            changed.emplace_back(i, valueOnly);
            // The value and the control, or the whole row.
            const int left = layout_.rowLeft(i) + (valueOnly ? PanelLayout::VALUE_X : 0);
            const int right = layout_.rowLeft(i) + (valueOnly ? PanelLayout::CONTROL_X + PanelLayout::CONTROL_WIDTH
                                                              : PanelLayout::COLUMN_WIDTH);
            ofClearArea(left, layout_.rowTop(i) + PanelLayout::INK_TOP, right - left,
                        PanelLayout::inkBottom(layout_.rowHeight(i)) - PanelLayout::INK_TOP);
        }
        // The I2C area's lines that changed, in their ink bands.
        std::vector<bool> i2cChanged(i2cLines.size(), false);
        for (std::size_t i = 0; i < i2cLines.size(); ++i) {
            if (i2cLines[i] == i2cOnScreen_[i]) continue;
            i2cChanged[i] = true;
            ofClearArea(i2cLeft_, PanelLayout::TOP + int(i) * PanelLayout::ROW_HEIGHT + PanelLayout::INK_TOP,
                        I2CArea::WIDTH, PanelLayout::inkBottom(PanelLayout::ROW_HEIGHT) - PanelLayout::INK_TOP);
        }
        if (statusChanged) drawStatus(status, problem, hint, picking, ready);
        for (const auto& [i, valueOnly] : changed) drawRow(i, pictures[std::size_t(i)], valueOnly);
        drawI2CLines(i2cLines, &i2cChanged);
    }
    i2cOnScreen_ = i2cLines;
    onScreen_ = std::move(pictures);
    layoutOnScreen_ = layout_;
    statusOnScreen_ = status;
    problemOnScreen_ = problem;
    hintOnScreen_ = hint;
    samplingOnScreen_ = sampling;
    menuOnScreen_ = menu_.isOpen();
    pickerOnScreen_ = picking;
}

std::string PanelView::scrollHint(bool picking) const {
    if (picking || layout_.columns() <= layout_.visibleColumns()) return "";
    const int first = layout_.firstColumn(), last = std::min(layout_.columns(), first + layout_.visibleColumns()) - 1;
    const int lastRow = layout_.firstRowOf(last + 1) - 1;
    return "pins " + ofToString(rows_[std::size_t(layout_.firstRowOf(first))].pin) + "-" +
           ofToString(rows_[std::size_t(lastRow)].pin) + " of " + ofToString(int(rows_.size())) +
           ": wheel, Page Up/Down";
}

void PanelView::drawStatus(const std::string& line, const std::string& problem, const std::string& hint,
                           bool picking, bool ready) const {
    if (picking) return;
    ofSetColor(255, 255, 255);
    if (ready) {
        // The status line cut where it would run into the control.
        const int interval = board_.getSamplingInterval();
        const int left = SamplingControl::left(width_, interval);
        const int cells = std::max(0, (left - STATUS_GAP - PanelLayout::MARGIN) / 8);
        ofDrawBitmapString(line.substr(0, std::size_t(cells)), PanelLayout::MARGIN, PanelLayout::STATUS_BASELINE);
        ofDrawBitmapString(SamplingControl::text(interval), float(left), PanelLayout::STATUS_BASELINE);
    } else {
        ofDrawBitmapString(line, PanelLayout::MARGIN, PanelLayout::STATUS_BASELINE);
    }
    if (!problem.empty()) ofDrawBitmapString(problem, PanelLayout::MARGIN, PanelLayout::PROBLEM_BASELINE);
    // At the second line's right, where it leaves room.
    const int hintLeft = width_ - PanelLayout::MARGIN - 8 * int(hint.size());
    if (!hint.empty() && hintLeft >= PanelLayout::MARGIN + 8 * int(problem.size()) + 16)
        ofDrawBitmapString(hint, float(hintLeft), PanelLayout::PROBLEM_BASELINE);
}

void PanelView::drawI2CLines(const std::vector<std::string>& lines, const std::vector<bool>* only) const {
    ofSetColor(WHITE.r, WHITE.g, WHITE.b);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int top = PanelLayout::TOP + int(i) * PanelLayout::ROW_HEIGHT;
        // Lines that do not fit the window are left out whole.
        if (top + PanelLayout::ROW_HEIGHT > height_) break;
        if ((only && !(*only)[i]) || lines[i].empty()) continue;
        ofDrawBitmapString(lines[i], float(i2cLeft_), float(top + PanelLayout::BASELINE));
    }
}

PanelView::RowPicture PanelView::pictureOf(int index) {
    const PanelRow& row = rows_[std::size_t(index)];
    RowPicture p;
    p.live = row.live;
    const int mode = settings_.shownMode(row.pin);
    const int value = row.live ? settings_.shownValue(row.pin) : -1;
    p.text = padLeft(ofToString(row.pin), 3) + " " + padRight(row.channel >= 0 ? "A" + ofToString(row.channel) : "", 3) +
             " " + padRight(mode >= 0 ? pinModeName(mode).substr(0, MODE_CELLS) : "?", MODE_CELLS);
    if (row.live && value >= 0) p.text += " " + padLeft(ofToString(value), 5);
    if (!row.live) return p;
    p.note = features_.text(row.pin);
    if (!p.note.empty()) {
        p.control = RowPicture::Control::Note;
    } else if (mode == MODE_OUTPUT) {
        p.control = RowPicture::Control::Toggle;
        p.value = value == 1;
    } else if (PinSettings::hasSlider(mode)) {
        p.control = RowPicture::Control::Slider;
        p.value = value;
        p.maxValue = row.maxValue(mode);
    } else if (mode == MODE_ANALOG && row.channel >= 0 && row.channel < TOTAL_ANALOG_PINS) {
        p.control = RowPicture::Control::Plot;
        p.maxValue = row.maxValue(MODE_ANALOG);
        p.scale = ofToString(p.maxValue);
        p.channel = row.channel;
        Plot& plot = plots_[std::size_t(row.channel)];
        plot.update(*board_.getAnalogHistory(row.channel), board_.getAnalogReadingCount(row.channel), p.maxValue);
        p.plotVersion = plot.version();
    }
    return p;
}

void PanelView::drawRow(int index, const RowPicture& p, bool valueOnly) const {
    const int x = layout_.rowLeft(index), top = layout_.rowTop(index);
    // One string per row: the renderer pays per shape.
    const ofBatchColor ink = p.live ? WHITE : GREY;
    ofSetColor(ink.r, ink.g, ink.b);
    if (!valueOnly)
        ofDrawBitmapString(p.text, float(x), float(top + PanelLayout::BASELINE));
    else if (p.text.size() > RowPicture::VALUE_CELL)
        ofDrawBitmapString(p.text.substr(RowPicture::VALUE_CELL), float(x + PanelLayout::VALUE_X),
                           float(top + PanelLayout::BASELINE));
    const int cx = x + PanelLayout::CONTROL_X;
    // The scale beside the plot: its largest reading with the glyphs' top
    // at the plot's top edge, 0 with their bottom at its bottom edge.
    if (!valueOnly && !p.scale.empty()) {
        const int sx = x + PanelLayout::SCALE_X;
        ofDrawBitmapString(p.scale, float(sx), float(top + PLOT_TOP + OF_BITMAP_GLYPH_ASCENT));
        ofDrawBitmapString("0", float(sx), float(top + PLOT_TOP + Plot::HEIGHT - GLYPH_BOX_BELOW));
    }
    switch (p.control) {
    case RowPicture::Control::Toggle:
        ofDrawCoverage(toggleCoverage(p.value == 1).data(), TOGGLE_SIZE, TOGGLE_SIZE, cx, top + 4);
        break;
    case RowPicture::Control::Slider:
        ofDrawCoverage(sliderCoverage(p.value, p.maxValue).data(), SLIDER_WIDTH, SLIDER_HEIGHT, cx, top + 3);
        break;
    case RowPicture::Control::Plot:
        for (int band = 0; band < Plot::HEIGHT; band += Plot::BAND_HEIGHT)
            ofDrawCoverage(plots_[std::size_t(p.channel)].coverage() + band * Plot::WIDTH, Plot::WIDTH,
                           Plot::BAND_HEIGHT, cx, top + PLOT_TOP + band);
        break;
    case RowPicture::Control::Note:
        ofDrawBitmapString(p.note.substr(0, std::size_t(PanelLayout::CONTROL_WIDTH / 8)), float(cx),
                           float(top + PanelLayout::BASELINE));
        break;
    case RowPicture::Control::None: break;
    }
}
