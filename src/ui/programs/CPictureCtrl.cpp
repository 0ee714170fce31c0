/*
 * Holds one decoded image and two flags that paintEvent reads to draw the placeholder, the image
 * stretched to the widget, or nothing; each setter repaints at once.
 */
#include "CPictureCtrl.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <algorithm>

CPictureCtrl::CPictureCtrl(QWidget* parent) : QWidget(parent) { }

CPictureCtrl::~CPictureCtrl() = default;

bool CPictureCtrl::loadFile(const QString& path)
{
    // Everything is reset first, so a failed load leaves an empty control, never the previous
    // picture.
    m_picture = QImage();
    m_loaded = false;
    m_videoPlaceholder = false;
    // Only a regular file is opened: a pipe would keep the window waiting, a device streams without end.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        update();
        return false;
    }
    // The reader's allocation limit bounds what any file can make us hold.
    QImageReader reader(&file);
    // Applies the orientation the file records, so a picture stored sideways shows upright.
    reader.setAutoTransform(true);
    m_picture = reader.read();
    // Set even when read gives a null image; that is the read-but-not-decoded case paintEvent
    // skips.
    m_loaded = true;
    update();
    return true;
}

void CPictureCtrl::clear()
{
    m_picture = QImage();
    m_loaded = false;
    update();
}

void CPictureCtrl::setVideoPlaceholder(bool on)
{
    m_videoPlaceholder = on;
    update();
}

void CPictureCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The placeholder is drawn in preference to a loaded picture.
    if (m_videoPlaceholder)
        drawPlaceholder(painter);
    else if (m_loaded && !m_picture.isNull())
        painter.drawImage(rect(), m_picture);
}

void CPictureCtrl::drawPlaceholder(QPainter& painter) const
{
    const QRect area = rect();
    const int w = area.width();
    const int h = area.height();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(area, QColor(0x20, 0x20, 0x20));

    const int cx = area.left() + w / 2;
    const int cy = area.top() + h / 2;
    // The play mark scales with the smaller side: in a 400 by 300 control, s is 75 and g is 64,
    // giving points (168, 75), (168, 225) and (264, 150).
    const int s = std::min(w, h) / 4;
    const int g = static_cast<int>(s * 0.866);
    const QPoint play[] = {{cx - g / 2, cy - s}, {cx - g / 2, cy + s}, {cx + g, cy}};
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xdc, 0xdc, 0xdc));
    painter.drawPolygon(play, 3);

    QFont font(QStringLiteral("Segoe UI"));
    font.setBold(true);
    // At least 12 pixels; the example's 300 / 18 gives 16, and the label sits 8 pixels under the
    // mark, at y 233.
    font.setPixelSize(std::max(12, std::min(w, h) / 18));
    painter.setFont(font);
    painter.setPen(QColor(0xc8, 0xc8, 0xc8));
    painter.drawText(QRect(area.left(), cy + s + 8, w, 30), Qt::AlignCenter, QStringLiteral("VIDEO"));
}
