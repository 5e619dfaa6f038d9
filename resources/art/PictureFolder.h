#pragma once
// The folder a build-time picture generator draws into: each picture on a transparent,
// antialiased canvas of its own size, saved under its name.
#include <QPainter>
#include <QRectF>
#include <QString>

#include <functional>

namespace ZEL {

class PictureFolder {
public:
    using Draw = std::function<void(QPainter&, const QRectF&)>;

    // The generator's whole command line, `<program> <folder>`: starts the offscreen
    // application, makes <folder>/Resources and hands `draw` a PictureFolder there and <folder>.
    // Returns 2 for another command line, 1 when a picture could not be written, else 0.
    static int Run(int argc, char** argv, const char* program,
                   const std::function<void(PictureFolder&, const QString& root)>& draw);

    PictureFolder(const char* program, const QString& folder) : m_program(program), m_folder(folder) {}

    // Later pictures go to this folder.
    void SetFolder(const QString& folder) { m_folder = folder; }
    // Draws a width x height picture (`draw` gets the whole area) and saves it as
    // <folder>/<name>, in the format the name's ending gives; false, with a line on standard
    // error, when it cannot be written.
    bool Save(const QString& name, int width, int height, const Draw& draw);
    // Whether every picture so far was written.
    bool Ok() const { return m_ok; }

private:
    const char* m_program;
    QString m_folder;
    bool m_ok = true;
};

}  // namespace ZEL
