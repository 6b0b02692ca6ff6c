/*
 * Draws the machine's keyboard as a widget and turns mouse clicks on it into a held key. Key
 * rectangles come from apf_key_table in plane units and are scaled to the widget's size on each
 * axis. Two whole pictures are kept, one with every key in the up colour and one in the down
 * colour; resizing drops them, the next paint rebuilds them, and painting copies each key that is
 * down from the second over the first. KeyboardWindow keeps the picture centred at its aspect
 * ratio, hands it the machine's key_state through refresh, and writes the clicked key's number
 * into input.host.picture_key, setting it back to -1 on release and on close.
 */
#include "host/ui/keyboard_picture.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "host/keyboard.h"
#include "machine/machine.h"

namespace trivo::ui {

namespace {

const QColor key_up_colour(255, 255, 255);
const QColor key_down_colour(255, 255, 0);
// Below this size the picture is not drawn at all.
constexpr int smallest_drawn = 32;

// Font heights in the picture's drawing units, five to a plane unit.
constexpr double units_per_plane_unit = 5.0;
constexpr double main_alone_height = 40;
constexpr double main_fallback_height = 30;
constexpr double paired_height = 22;  // upper labels, mains below them, controller labels
constexpr double keyword_height = 20;

// Scales x and y separately, so the keys stretch with the widget instead of keeping their shape.
QRectF plane_rect(const ApfKey& key, double sx, double sy) {
    return QRectF(key.x * sx, key.y * sy, key.width * sx, key.height * sy);
}

// A bold Arial of a height in drawing units, its characters narrowed to
// stretch percent of their width.
QFont label_font(double units, double sy, int stretch) {
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    // The pixel size is the height in units divided by five, times the vertical scale: 40 units at
    // sy 2 give 16 pixels. It never goes below 1, so a tiny widget still gets a valid font.
    font.setPixelSize(std::max(1, static_cast<int>(units / units_per_plane_unit * sy)));
    font.setStretch(stretch);
    return font;
}

// A fallback of 0 means none: the label is drawn in the given font even when it overflows. The
// fallback font is always narrowed to 44 percent.
void draw_label(QPainter& p, const QRectF& area, const QString& text, QFont font,
                double fallback_units, double sy) {
    // A label that does not fit its key falls back to a smaller font.
    if (QFontMetricsF(font).horizontalAdvance(text) > area.width() && fallback_units > 0) {
        font = label_font(fallback_units, sy, 44);
    }
    p.setFont(font);
    // Not clipped to the half key: an underscore sits below the line box of
    // its font and would vanish.
    p.drawText(area, Qt::AlignCenter | Qt::TextDontClip, text);
}

}  // namespace

// Tries the full inner width first and shrinks to the inner height only when the height that width
// needs is too tall. Integer division makes the ratio approximate. Below 6 pixels of room on
// either axis it returns an empty rectangle.
QRect keyboard_picture_fit(const QSize& area) {
    const int inner_w = area.width() - 2 * picture_inset;
    const int inner_h = area.height() - 2 * picture_inset;
    if (inner_w < 6 || inner_h < 6) return {};
    int w = inner_w;
    int h = w * picture_aspect_height / picture_aspect_width;
    if (h > inner_h) {
        h = inner_h;
        w = h * picture_aspect_width / picture_aspect_height;
    }
    return QRect(picture_inset + (inner_w - w) / 2, picture_inset + (inner_h - h) / 2, w, h);
}

// Point and keys are compared in plane units with inclusive edges. The first matching key in table
// order wins, so a point on an edge shared by two keys goes to the earlier one.
int keyboard_picture_hit(const QSize& size, QPoint point) {
    if (size.width() <= 0 || size.height() <= 0) return -1;
    const double px = point.x() * double(picture_plane_width) / size.width();
    const double py = point.y() * double(picture_plane_height) / size.height();
    for (int i = 0; i < apf_key_count; ++i) {
        const ApfKey& k = apf_key_table[i];
        if (px >= k.x && px <= k.x + k.width && py >= k.y && py <= k.y + k.height) return i;
    }
    return -1;
}

// ---------------------------------------------------------------- picture

KeyboardPicture::KeyboardPicture(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills every pixel it is asked for, from an image or with black, so Qt need not
    // clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect KeyboardPicture::keyRect(int index) const {
    if (index < 0 || index >= apf_key_count) return {};
    const double sx = width() / double(picture_plane_width);
    const double sy = height() / double(picture_plane_height);
    // toAlignedRect rounds outward, so repainting and copying cover the whole fractional key. An
    // index out of range, such as -1, gives an empty rectangle.
    return plane_rect(apf_key_table[index], sx, sy).toAlignedRect();
}

void KeyboardPicture::rebuildImages() {
    // Two pictures that differ only in the keys' colour: a key that goes
    // down or up is copied from one of them.
    const double sx = width() / double(picture_plane_width);
    const double sy = height() / double(picture_plane_height);
    for (QImage* image : {&m_up, &m_down}) {
        *image = QImage(size(), QImage::Format_RGB32);
        image->fill(Qt::black);
        QPainter p(image);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QColor fill = image == &m_up ? key_up_colour : key_down_colour;
        for (const ApfKey& key : apf_key_table) {
            const QRectF r = plane_rect(key, sx, sy);
            p.fillRect(r, fill);
            const QString main = QString::fromLatin1(key.main);
            const QString upper = QString::fromLatin1(key.upper);
            const QString keyword = QString::fromLatin1(key.keyword);
            p.setPen(Qt::black);
            // Controller keys get one label. A key without an upper label gets one large label,
            // full width if it is a single character, otherwise narrowed with a smaller fallback.
            // A key with both labels is split into halves, upper on top.
            if (key.kind == KeyKind::controller) {
                draw_label(p, r, main, label_font(paired_height, sy, 75), 0, sy);
            } else if (upper.isEmpty()) {
                const bool one = main.size() == 1;
                draw_label(p, r, main, label_font(main_alone_height, sy, one ? 100 : 75),
                           one ? 0 : main_fallback_height, sy);
            } else {
                const QRectF top(r.left(), r.top(), r.width(), r.height() / 2);
                const QRectF bottom(r.left(), r.top() + r.height() / 2, r.width(), r.height() / 2);
                draw_label(p, top, upper, label_font(paired_height, sy, 75), 0, sy);
                draw_label(p, bottom, main, label_font(paired_height, sy, main.size() == 1 ? 75 : 44),
                           0, sy);
            }
            if (!keyword.isEmpty()) {
                p.setPen(Qt::white);
                p.setFont(label_font(keyword_height, sy, 75));
                // The box height is the font's pixel size with 20 percent extra. It sits just
                // above the key, 3 plane units wider on each side, in white on the black
                // background.
                const double h = keyword_height / units_per_plane_unit * sy * 1.2;
                p.drawText(QRectF(r.left() - 3 * sx, r.top() - h, r.width() + 6 * sx, h),
                           Qt::AlignHCenter | Qt::AlignBottom, keyword);
            }
        }
    }
}

bool KeyboardPicture::keyDown(int index) const {
    // index must be a valid table index. The selected key shows down whether or not the machine
    // holds it.
    return index == m_selected || m_state[apf_key_table[index].number] != 0;
}

void KeyboardPicture::showKeys(const std::array<uint8_t, 128>& key_state) {
    if (key_state == m_state) return;
    for (int i = 0; i < apf_key_count; ++i) {
        const uint8_t n = apf_key_table[i].number;
        // States are compared as booleans, so a key whose value changes between two nonzero values
        // is not repainted.
        if ((key_state[n] != 0) != (m_state[n] != 0)) update(keyRect(i));
    }
    m_state = key_state;
}

void KeyboardPicture::setSelectedKey(int index) {
    if (index == m_selected) return;
    // Both the old and the new selection are repainted. For -1 the empty rectangle leaves nothing
    // to update.
    update(keyRect(m_selected));
    m_selected = index;
    update(keyRect(m_selected));
}

void KeyboardPicture::resizeEvent(QResizeEvent*) {
    // Dropping the images makes their size differ from the widget's, so the next paintEvent
    // rebuilds them.
    m_up = QImage();
    m_down = QImage();
}

void KeyboardPicture::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (width() < smallest_drawn || height() < smallest_drawn) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    if (m_up.size() != size()) rebuildImages();
    // Only the exposed region is copied from the up picture. Keys that are down are then overlaid,
    // clipped to that same region.
    p.drawImage(event->rect(), m_up, event->rect());
    for (int i = 0; i < apf_key_count; ++i) {
        if (!keyDown(i)) continue;
        const QRect r = keyRect(i).intersected(event->rect());
        if (!r.isEmpty()) p.drawImage(r, m_down, r);
    }
}

void KeyboardPicture::keyPressEvent(QKeyEvent* event) {
    // Every key press goes out as its Qt key code. Accepting the event keeps it from reaching the
    // parent.
    emit keyPressed(event->key());
    event->accept();
}

void KeyboardPicture::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Taking focus lets later key presses reach keyPressEvent. A click outside every key is
        // still emitted, as -1.
        setFocus();
        emit clicked(keyboard_picture_hit(size(), event->position().toPoint()));
    }
    QWidget::mousePressEvent(event);
}

void KeyboardPicture::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit released();
    QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------- window

KeyboardWindow::KeyboardWindow(Machine& machine, QWidget* parent)
    : QWidget(parent, Qt::Window), m_machine(machine) {
    setWindowTitle(QStringLiteral("Keyboard"));
    m_picture = new KeyboardPicture(this);
    resize(620, 280);
    connect(m_picture, &KeyboardPicture::clicked, this, [this](int index) {
        // Turns the table index into the machine's key number. -1, a click off the keys, holds no
        // key.
        m_machine.input.host.picture_key = index < 0 ? -1 : apf_key_table[index].number;
    });
    connect(m_picture, &KeyboardPicture::released, this,
            [this] { m_machine.input.host.picture_key = -1; });
    refresh();
}

void KeyboardWindow::refresh() { m_picture->showKeys(m_machine.key_state); }

void KeyboardWindow::resizeEvent(QResizeEvent*) {
    const QRect fit = keyboard_picture_fit(size());
    // When the window is too small the fit is empty and the picture keeps its old geometry.
    if (!fit.isEmpty()) m_picture->setGeometry(fit);
}

void KeyboardWindow::closeEvent(QCloseEvent* event) {
    // Without this, a key held down by the mouse would stay pressed after the window closes.
    m_machine.input.host.picture_key = -1;
    emit closed();
    QWidget::closeEvent(event);
}

}  // namespace trivo::ui
