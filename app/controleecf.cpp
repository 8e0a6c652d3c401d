// quelta-controleecf <server folder> <desk folder> <printer serial> <grand total> [program code]:
// writes the fiscal printer's control file "Imp_<last four of the serial>.txt" in the desk's folder,
// enciphered with the server folder's key, as the cash desk check expects it. The grand total is
// written with a decimal point.

#include <QCoreApplication>
#include <QTextStream>

#include "core/utils/QORUtils.h"
#include "core/context/uAplicacao.h"
#include "modules/general/integrations/udmFuncoesGeraisServerEcf.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream erro(stderr);
    bool numero = false;
    const double grandeTotal = args.size() >= 4 ? args[3].toDouble(&numero) : 0;
    if (args.size() < 4 || args.size() > 5 || !numero) {
        erro << "usage: quelta-controleecf <server folder> <desk folder> <printer serial> <grand total> "
                "[program code]\n";
        return 2;
    }
    try {
        DefineDiretorioChave(args[0]);
        TAplicacao aplicacao;
        Aplicacao = &aplicacao;
        aplicacao.sPbCodigoMD5 = args.value(4);
        EcfServer::AtualizaVendaBrutaEcf(args[1], args[2], grandeTotal);
        Aplicacao = nullptr;
    } catch (const Exception& e) {
        erro << e.Message() << '\n';
        return 1;
    }
    return 0;
}
