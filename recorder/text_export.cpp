/*
 * Writes the current recording as text files for use in other programs. ExportRec finds the record
 * data through the state's folder and file name, reads the summary and the take headers, writes
 * the description, and then decodes the samples of each wanted take into a file of its own. Each
 * file is gathered in a TextFile and reaches the disk in one piece. Captions come from the request
 * while decoding uses the current definition, so the caller has to fill the request from that same
 * definition.
 */
#include "recorder/text_export.h"

#include "platform/user/atomic_file.h"
#include "recorder/capture.h"
#include "recorder/record_file.h"
#include "recorder/recording_files.h"
#include "shell/core/file_paths.h"
#include "shell/core/shared_procedures.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace korvane::recorder {

namespace {

// Carries no detail, since the caller gets a single failure code. ExportRec catches this type
// alone; other exceptions pass through it.
struct ExportError {};

const QChar tab = u'\t';

// Pads to at least two digits and puts the sign in front: 3 gives 03, 120 stays 120, -5 gives -05.
// The number is widened before abs because the smallest 32-bit value has no positive counterpart
// in 32 bits.
QString twoDigits(std::int32_t n)
{
    const QString digits = QStringLiteral("%1").arg(std::abs(static_cast<qint64>(n)), 2, 10, QLatin1Char('0'));
    return n < 0 ? u'-' + digits : digits;
}

// Rounds to the nearest whole number, in the default rounding mode with halves going to the even
// one, so 2.5 gives 2. The value must fit into 64 bits.
QString whole(double value) { return QString::number(static_cast<qint64>(std::nearbyint(value))); }

QString dateText(std::int32_t day) { return dateOfDayNumber(day).toString(QStringLiteral("dd.MM.yyyy")); }
QString timeText(std::int32_t units) { return timeOfUnits(units).toString(QStringLiteral("HH:mm:ss")); }

// A signed value in bits 0 to 15 reads: Bit 0-15 signed.
QString bitsText(const RecMsgValue& v)
{
    return QStringLiteral("Bit ") + QString::number(v.FirstBit) + u'-' + QString::number(v.LastBit) + u' '
        + (v.Signed ? QStringLiteral("signed") : QStringLiteral("unsigned"));
}

// Turns a failed lookup into the end of the export, so callers need no null check. The reference
// points into the definition and holds only as long as that is unchanged.
const RecMsgValue& valueOf(const RecMsgDef* def, std::int32_t index)
{
    const RecMsgValue* v = valueAt(def, index);
    if (!v)
        throw ExportError{};
    return *v;
}

// The number is used directly as the index, so it must lie in 0 to 3 and the order of the texts
// must follow the edge numbers. ExportRec tests the range before it calls.
QString edgeText(std::int32_t edge)
{
    static const QString texts[] = {QStringLiteral("equal"), QStringLiteral("rise"), QStringLiteral("fall"),
                                    QStringLiteral("off")};
    return texts[edge];
}

QString modeText(std::int32_t mode)
{
    if (mode == 1)
        return QStringLiteral("'100%'");
    if (mode == 2)
        return QStringLiteral("'\u00b1100%'");
    return QStringLiteral("off");
}

// Collects the lines of one output file, each ended by CR and LF, and writes them as UTF-8.
// Nothing touches the disk before writeTo.
class TextFile {
public:
    void line(const QString& text) { content_ += text + QStringLiteral("\r\n"); }
    void writeTo(const QString& path, const QStringList& protectedFiles) const
    {
        // Canonical paths also recognise a protected file reached by a link or another spelling. A
        // file that does not exist yet has an empty canonical path and matches none.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        for (const QString& own : protectedFiles)
            if (!canonical.isEmpty() && canonical == QFileInfo(own).canonicalFilePath())
                throw ExportError{};
        if (!platform::writeFileAtomically(path.toStdString(), content_.toUtf8().toStdString()))
            throw ExportError{};
    }

private:
    QString content_;
};

} // namespace

std::int32_t ExportRec(const RecorderState& r, const ExportRequest& request)
{
    const RecordSetup& setup = r.Setup;
    const QString title = shell::FileTitleOfPath(r.RecordFileName);
    const QString dataFile = recordingFile(r.RecordDir, title, QStringLiteral("rec"));
    // An empty title is refused as well, since it would make recordingFile look for a bare .rec
    // name.
    if (title.isEmpty() || !shell::FileExists(dataFile))
        return ExportNoRecordData;
    const QStringList ownFiles{dataFile, recordingFile(r.RecordDir, title, QStringLiteral("grh")),
                               recordingFile(r.RecordDir, title, QStringLiteral("mdf"))};

    // The default locale chooses the decimal sign of the sample values. Without group separators
    // 1234.5 is written as 1234.500 or 1234,500, which a reader can take as one number.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    try {
        RecordFileReader reader(dataFile);
        if (!reader.isOpen())
            throw ExportError{};
        const RecordSummary summary = reader.summary();
        const std::vector<TakeHeader> takes = reader.takes();
        // Asked after the summary and the takes have been read, so that damage found while reading
        // them counts too.
        if (reader.damaged())
            throw ExportError{};
        const QString t = shell::FileTitleOfPath(request.path);
        const QString ext = shell::FileExtensionOfPath(request.path);
        const QString folder = shell::DirectoryOfPath(request.path);
        const RecMsgDef* d = currentDefinition(r.definitions);
        const CaptureData& lastRun = r.capture.Data;

        TextFile description;
        description.line(QStringLiteral("Record file description file") + tab + t);
        description.line(QString());
        description.line(QStringLiteral("Record date") + tab + dateText(summary.date));
        description.line(QStringLiteral("Record time") + tab + timeText(summary.time));
        // For a path run.txt and 12 takes this gives run01.txt - run12.txt. The names must be
        // built as in the take loop at the end, or the description points to files that are not
        // there.
        description.line(QStringLiteral("Record file names") + tab + t + twoDigits(1) + u'.' + ext
                         + QStringLiteral(" - ") + t + twoDigits(summary.takes) + u'.' + ext);
        description.line(QStringLiteral("Cycle of records") + tab + QString::number(summary.cycle));
        description.line(QStringLiteral("Message ID/Name") + tab + request.messageText);
        for (int i = 0; i < 4; ++i) {
            const ExportTrace& trace = request.traces[i];
            if (trace.variable < 0)
                continue;
            // The caption already holds the opening bracket, so only the closing one is added: [V
            // becomes [V].
            description.line(QStringLiteral("Variable ") + QString::number(i + 1) + tab + trace.variableText + tab
                             + trace.unitCaption + u']' + tab + bitsText(valueOf(d, trace.variable)));
        }
        // The trigger comes from the data of the last capture, not from the setup; an edge outside
        // the known range leaves out all trigger lines.
        if (lastRun.TriggerEdge >= TriggerEqual && lastRun.TriggerEdge <= TriggerOff) {
            description.line(QStringLiteral("Trigger edge") + tab + edgeText(lastRun.TriggerEdge));
            if (lastRun.TriggerEdge != TriggerOff) {
                const RecMsgValue& w = valueOf(d, lastRun.TriggerSel);
                description.line(QStringLiteral("Trigger variable") + tab + w.Name + tab + u'[' + w.Unit + u']' + tab
                                 + bitsText(w));
                description.line(QStringLiteral("Trigger level") + tab + shell::FormatNumber(w.TriggerLevel));
            }
        }
        description.line(QStringLiteral("Time for record") + tab + whole(setup.RecordTime) + tab + QStringLiteral("[ms]"));
        description.line(QStringLiteral("Time minimum scale") + tab + whole(setup.TimeVmin) + tab + QStringLiteral("[ms]"));
        description.line(QStringLiteral("Time maximum scale") + tab + whole(setup.TimeVmax) + tab + QStringLiteral("[ms]"));
        description.line(QStringLiteral("Subdivisions") + tab + whole(setup.TimeVsubdiv));
        // These lines are written for all four traces, including those without a variable that
        // were passed over above.
        for (int i = 0; i < 4; ++i) {
            const ExportTrace& trace = request.traces[i];
            const QString name = QStringLiteral("Variable ") + QString::number(i + 1);
            description.line(name + QStringLiteral(" offset") + tab + trace.offsetText + tab + trace.unitCaption + u']');
            description.line(name + QStringLiteral(" value for 100%") + tab + trace.valueText + tab + trace.unitCaption
                             + u']' + tab + modeText(trace.mode));
        }
        description.writeTo(request.path, ownFiles);

        // The decoders of the four columns; a trace without a variable leaves its column empty.
        std::array<const RecMsgValue*, 4> columns{};
        // Resolved once before the loops rather than for each sample. The pointers refer into the
        // current definition.
        for (int i = 0; i < 4; ++i)
            if (request.traces[i].variable >= 0)
                columns[i] = &valueOf(d, request.traces[i].variable);

        for (const TakeHeader& header : takes) {
            // The selected numbers matter only when not all takes are wanted; a number with no
            // take in the file writes nothing.
            if (request.allTakes || request.takes.count(header.take) > 0) {
                const std::optional<std::vector<RecFileRecord>> samples = reader.samples(header);
                if (!samples)
                    throw ExportError{};
                TextFile take;
                // Three tabs put the time of day in the fourth column and the date in the fifth.
                take.line(t + twoDigits(header.take) + tab + tab + tab + timeText(header.time) + tab
                          + dateText(header.date));
                QString names;
                for (const ExportTrace& trace : request.traces)
                    names += trace.variableText + trace.unitCaption + u']' + tab;
                take.line(names + QStringLiteral("Time [ms]"));
                for (const RecFileRecord& sample : *samples) {
                    QString row;
                    for (const RecMsgValue* column : columns) {
                        if (column)
                            row += locale.toString(DecodeRecVariable(*column, sample.Data), 'f', 3);
                        // The tab follows even an empty column, so the sample time stays in the
                        // fifth. With only the first trace in use a row is its value, four tabs
                        // and the time.
                        row += tab;
                    }
                    take.line(row + QString::number(sample.Time));
                }
                // The added number can make the name of a protected file: path run.rec sends take
                // 1 to run01.rec, which is refused if the recording itself is titled run01.
                take.writeTo(folder + t + twoDigits(header.take) + u'.' + ext, ownFiles);
            }
        }
    } catch (const ExportError&) {
        return ExportFailed;
    }
    return ExportWritten;
}

} // namespace korvane::recorder
