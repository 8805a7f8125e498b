#include <QCoreApplication>
#include <QTextStream>

namespace {

void printUsage(QTextStream& out)
{
    out << "usage: corvina-cli [--app-folder DIR] list ADDRESS\n"
           "       corvina-cli [--app-folder DIR] download ADDRESS [--albums LIST] [--save DIR] [--yes|--no]"
           " [--cookies FILE]\n";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    printUsage(out);
    return argc > 1 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--help") ? 0 : 2;
}
