#pragma once

#include <QImage>
#include <QWidget>

// The editor's preview: one picture drawn stretched over the whole control (its aspect ratio is not kept),
// or the "VIDEO" placeholder while a video has no still picture.
class CPictureCtrl final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CPictureCtrl)

public:
    explicit CPictureCtrl(QWidget* parent = nullptr);
    ~CPictureCtrl() override;

    // Replaces the picture with the file's and clears the placeholder. False when the file cannot be read:
    // the control is then empty. A file that is read but not decoded leaves the drawn area empty.
    bool loadFile(const QString& path);
    void clear();
    void setVideoPlaceholder(bool on);

    bool isLoaded() const { return m_loaded; }
    bool showsVideoPlaceholder() const { return m_videoPlaceholder; }
    const QImage& picture() const { return m_picture; } // null when empty or not decoded

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawPlaceholder(QPainter& painter) const;

    QImage m_picture;
    bool m_loaded = false;
    bool m_videoPlaceholder = false;
};
