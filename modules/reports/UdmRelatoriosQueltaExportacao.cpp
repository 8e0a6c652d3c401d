// Export of a report dataset's chosen columns to a ";"-separated text file: the column picker, and
// the detail rows of each master row on lines of their own or on the master's line.
#include <QDir>
#include <QFile>
#include <QStringList>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "modules/general/reports/uBuscaDiretorioExportacao.h"
#include "modules/general/reports/uSelecionaCamposArquivo.h"
#include "modules/reports/UdmRelatoriosQuelta.h"
#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/Exceptions.h"

namespace {

// The export file: the folder's dated name per user, or the one the user gives; empty to stop.
QString NomeArquivo(bool perguntaSempre) {
    // Callers with a FuncaoWriteLn pass true and skip the configured folder. A configured folder
    // that is missing stops the export with a warning; the user is not asked for a name instead.
    const QString pasta = Aplicacao->DirArquivosExportacao;
    if (!perguntaSempre && !pasta.isEmpty()) {
        if (!QDir(pasta).exists()) {
            ExibeMensagem(QStringLiteral("Diretório [%1] não existe.").arg(pasta), mtWarning, {mbOK});
            return QString();
        }
        // The folder text is joined as it stands, so it must end with its own separator. A date
        // text of 05/03/2024 and user 12 give "0503202412.txt": one user gets the same name for
        // the whole processing date, and a later export replaces or extends the earlier file.
        return pasta + DateToStr(Aplicacao->DataProcessamento).remove(QLatin1Char('/')) +
               QString::number(Aplicacao->Usuario) + QStringLiteral(".txt");
    }
    const QString nome = PedeArquivoExportacao();
    if (nome.isEmpty()) {
        ExibeMensagem(QStringLiteral("Campo requerido não informado. [%1]")
                          .arg(QStringLiteral("Diretorio/Nome do arquivo de exportação")),
                      mtWarning, {mbOK});
    }
    return nome;
}

// Lines in the system's 8-bit code page, each ended by CR LF.
class TArquivoTexto {
public:
    // Leaves an open file or throws; the QFile member closes it when this object is destroyed.
    // Without Qt's text flag, the CR LF of Escreve is written unchanged.
    TArquivoTexto(const QString& nome, bool acrescenta) : arquivo_(nome) {
        if (!arquivo_.open(acrescenta ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate))) {
            throw Exception(QStringLiteral("Não foi possível gravar o arquivo [%1]: %2").arg(nome, arquivo_.errorString()));
        }
    }
    void Escreve(const QString& linha) {
        // The text goes out as Latin-1 whatever the system's settings are, so a character outside
        // it does not survive.
        if (arquivo_.write(linha.toLatin1() + "\r\n") < 0) {
            throw Exception(QStringLiteral("Não foi possível gravar o arquivo [%1]: %2")
                                .arg(arquivo_.fileName(), arquivo_.errorString()));
        }
    }

private:
    QFile arquivo_;
};

// The chosen fields of a dataset, in its field order.
std::vector<TField*> Escolhidos(TDataSet& dataSet, const QString& lista) {
    // The pointers belong to the dataset and hold only as long as it keeps its fields. Names and
    // values are both written from this one list, which keeps header and rows aligned.
    std::vector<TField*> campos;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        if (TdmRelatoriosQuelta::EncontrouCampo(lista, dataSet.Fields(i).FieldName())) {
            campos.push_back(&dataSet.Fields(i));
        }
    }
    return campos;
}

// The caller places the separator: with ";" after, A and B give "A;B;", and with ";" before they
// give ";A;B".
QString Nomes(const std::vector<TField*>& campos, const QString& antes, const QString& depois) {
    QString texto;
    for (const TField* campo : campos) {
        texto += antes + campo->FieldName() + depois;
    }
    return texto;
}

QString Valores(const std::vector<TField*>& campos, const QString& antes, const QString& depois) {
    QString texto;
    for (const TField* campo : campos) {
        texto += antes + campo->AsString() + depois;
    }
    return texto;
}

void Concluido(const QString& nome) {
    ExibeMensagem(QStringLiteral("Arquivo Texto [%1] gerado.").arg(nome), mtInformation, {mbOK});
}

}  // namespace

// Closes the set and clears both definition lists first, so that a second call rebuilds the
// structure and does not define ORDEM and CAMPO twice. CreateDataSet then builds the set from
// these definitions.
void TdmRelatoriosQuelta::CriaDatasetCamposArquivo() {
    cdsCamposArquivo->Close();
    cdsCamposArquivo->FieldDefs.Clear();
    cdsCamposArquivo->IndexDefs.Clear();
    cdsCamposArquivo->FieldDefs.Add(QStringLiteral("ORDEM"), ftInteger);
    cdsCamposArquivo->FieldDefs.Add(QStringLiteral("CAMPO"), ftString, 40);
    cdsCamposArquivo->IndexDefs.Add(QStringLiteral("INDICE1"), QStringLiteral("ORDEM"), ixPrimary | ixUnique);
    cdsCamposArquivo->SetIndexName(QStringLiteral("INDICE1"));
    cdsCamposArquivo->CreateDataSet();
}

void TdmRelatoriosQuelta::SelecionaCamposArquivo(TDataSet& dtsTabela, bool TabelaMaster, const QString& NomeTabela) {
    // The reference passes the old choice to the picker and takes its result. The exports read
    // these two lists, so the choice has to come before them. The :: below is needed because this
    // method hides the free function of the same name.
    QString& escolhidos = TabelaMaster ? CamposTabelaMaster : CamposTabelaDetalhe;
    escolhidos = ::SelecionaCamposArquivo(*cdsCamposArquivo, dtsTabela, escolhidos, NomeTabela);
}

// Looks for a whole name, minding case, in a list such as 'REVENDA','NOME'. Quotes are dropped and
// characters gathered up to a comma or the end; "REVENDA," then loses its comma and is compared,
// so NOME does not match NOME_CLIENTE. The names must be quoted, because the skip after a comma
// would eat the first letter of a bare one. An empty list finds nothing.
bool TdmRelatoriosQuelta::EncontrouCampo(const QString& lista, const QString& Campo) {
    QString nome;
    for (qsizetype i = 0; i < lista.size(); ++i) {
        const QChar c = lista.at(i);
        if (c != QLatin1Char('\'')) {
            nome += c;
        }
        if (c == QLatin1Char(',') || i == lista.size() - 1) {
            if (c == QLatin1Char(',')) {
                nome.chop(1);
            }
            if (nome == Campo) {
                return true;
            }
            nome.clear();
            if (c == QLatin1Char(',')) {
                ++i;  // the quote that opens the next name
            }
        }
    }
    return false;
}

// "a\r\nb" becomes "a b", so a value keeps to one line of the file; a CR alone goes without
// leaving a space.
QString TdmRelatoriosQuelta::RemoveCRLF(const QString& pLinha) {
    QString linha = pLinha;
    linha.remove(QLatin1Char('\r'));
    linha.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return linha;
}

// Writes the master names, the detail names on a second line, then the master rows, each followed
// by its detail rows. Master columns end with ";" and detail columns begin with one. The text from
// FuncaoWriteLn goes at the end of the master line.
void TdmRelatoriosQuelta::GeraTextoRelatorios(TDataSet& dtsTabelaMaster, bool TabelaDetalhe,
                                              TDataSet* dtsTabelaDetalhe,
                                              const GetFuncaoCarregaTabelaDetalhe& FuncaoCarregaTabelaDetalhe,
                                              bool EscreveDetalheVazio, const TFunWriteLn& FuncaoWriteLn) {
    const QString nome = NomeArquivo(static_cast<bool>(FuncaoWriteLn));
    if (nome.isEmpty()) {
        return;
    }
    const bool comDetalhe = TabelaDetalhe && dtsTabelaDetalhe;
    // The function has to load the detail of the master's current row. It stays in the member
    // after the export; an empty one is not called and the detail is left as it is.
    const auto carrega = [&] {
        vGetFuncaoCarregaTabelaDetalhe = FuncaoCarregaTabelaDetalhe;
        if (vGetFuncaoCarregaTabelaDetalhe) {
            vGetFuncaoCarregaTabelaDetalhe();
        }
    };
    TArquivoTexto arquivo(nome, false);
    const std::vector<TField*> mestre = Escolhidos(dtsTabelaMaster, CamposTabelaMaster);
    arquivo.Escreve(Nomes(mestre, QString(), QStringLiteral(";")));
    std::vector<TField*> detalhe;
    if (comDetalhe) {
        // Loaded before its fields are picked, so that a detail set opened by the load already has
        // them.
        carrega();
        detalhe = Escolhidos(*dtsTabelaDetalhe, CamposTabelaDetalhe);
        arquivo.Escreve(Nomes(detalhe, QStringLiteral(";"), QString()));
    }
    for (dtsTabelaMaster.First(); !dtsTabelaMaster.Eof(); dtsTabelaMaster.Next()) {
        if (comDetalhe && !EscreveDetalheVazio) {
            carrega();
            if (dtsTabelaDetalhe->IsEmpty()) {
                continue;
            }
        }
        QString linha;
        for (const TField* campo : mestre) {
            QString valor = campo->AsString();
            if (campo->FieldName() == QLatin1String("DES_VEICULO")) {
                // A line break or ";" in this text would split the row: "A\r\nB;C" goes out as "A
                // B C".
                valor.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char(';'), QLatin1Char(' '));
            }
            linha += valor + QLatin1Char(';');
        }
        if (FuncaoWriteLn) {
            linha += FuncaoWriteLn(dtsTabelaMaster);
        }
        arquivo.Escreve(linha);
        if (comDetalhe) {
            carrega();
            // There is no First here, so the load just made has to leave the detail on its first
            // row.
            for (; !dtsTabelaDetalhe->Eof(); dtsTabelaDetalhe->Next()) {
                const QString linhaDetalhe = Valores(detalhe, QStringLiteral(";"), QString());
                if (!linhaDetalhe.trimmed().isEmpty()) {
                    arquivo.Escreve(linhaDetalhe);
                }
            }
        }
    }
    Concluido(nome);
}

// Writes master rows only. With FazAppend several calls can build one file; the header is then
// left out even when the file does not exist yet, so the first call has to come without FazAppend
// to get one.
void TdmRelatoriosQuelta::GeraTextoRelatorios(TDataSet& dtsTabelaMaster, bool, const TFunWriteLn& FuncaoWriteLn,
                                              bool FazAppend, bool ExibeMensagem) {
    const QString nome = NomeArquivo(static_cast<bool>(FuncaoWriteLn));
    if (nome.isEmpty()) {
        return;
    }
    TArquivoTexto arquivo(nome, FazAppend && QFile::exists(nome));
    const std::vector<TField*> mestre = Escolhidos(dtsTabelaMaster, CamposTabelaMaster);
    if (!FazAppend) {
        arquivo.Escreve(Nomes(mestre, QString(), QStringLiteral(";")));
    }
    for (dtsTabelaMaster.First(); !dtsTabelaMaster.Eof(); dtsTabelaMaster.Next()) {
        QString linha;
        for (const TField* campo : mestre) {
            linha += RemoveCRLF(campo->AsString()) + QLatin1Char(';');
        }
        if (FuncaoWriteLn) {
            linha += FuncaoWriteLn(dtsTabelaMaster);
        }
        arquivo.Escreve(linha);
    }
    // The parameter hides the ExibeMensagem function within this method, so the message goes out
    // through Concluido.
    if (ExibeMensagem) {
        Concluido(nome);
    }
}

// Without pRepeteCapa, the detail rows follow the master on its own line. With it, each detail row
// gets a line that repeats the master, and a master without detail rows writes no line.
void TdmRelatoriosQuelta::GeraTextoRelatoriosUmaLinha(TDataSet& dtsTabelaMaster, bool TabelaDetalhe,
                                                      TDataSet* dtsTabelaDetalhe,
                                                      const GetFuncaoCarregaTabelaDetalhe& FuncaoCarregaTabelaDetalhe,
                                                      int iLcNumeroOpcional, bool pRepeteCapa) {
    const QString nome = NomeArquivo(false);
    if (nome.isEmpty()) {
        return;
    }
    const bool comDetalhe = TabelaDetalhe && dtsTabelaDetalhe;
    const auto carrega = [&] {
        vGetFuncaoCarregaTabelaDetalhe = FuncaoCarregaTabelaDetalhe;
        if (vGetFuncaoCarregaTabelaDetalhe) {
            vGetFuncaoCarregaTabelaDetalhe();
        }
    };
    TArquivoTexto arquivo(nome, false);
    const std::vector<TField*> mestre = Escolhidos(dtsTabelaMaster, CamposTabelaMaster);
    QString cabecalho = Nomes(mestre, QString(), QStringLiteral(";"));
    std::vector<TField*> detalhe;
    if (comDetalhe) {
        carrega();
        detalhe = Escolhidos(*dtsTabelaDetalhe, CamposTabelaDetalhe);
        // A group begins and ends with ";", so master "A;B;" with details C and D gives
        // "A;B;;C;D;", with an empty column between them, in the rows as in the header.
        const QString grupo = Nomes(detalhe, QStringLiteral(";"), QString()) + QLatin1Char(';');
        // iLcNumeroOpcional is how often the detail names are repeated, so it has to reach the
        // largest number of detail rows of one master for the header to cover the longest line. A
        // negative number counts as 0.
        cabecalho += pRepeteCapa ? grupo : grupo.repeated(std::max(iLcNumeroOpcional, 0));
        cabecalho += QLatin1Char(';');
    }
    arquivo.Escreve(cabecalho);
    const auto escreveSePreenchida = [&arquivo](const QString& linha) {
        if (!linha.trimmed().isEmpty()) {
            arquivo.Escreve(linha);
        }
    };
    for (dtsTabelaMaster.First(); !dtsTabelaMaster.Eof(); dtsTabelaMaster.Next()) {
        const QString capa = Valores(mestre, QString(), QStringLiteral(";"));
        QString linha = capa;
        if (comDetalhe) {
            carrega();
            for (; !dtsTabelaDetalhe->Eof(); dtsTabelaDetalhe->Next()) {
                const QString grupo = Valores(detalhe, QStringLiteral(";"), QString()) + QLatin1Char(';');
                if (pRepeteCapa) {
                    escreveSePreenchida(capa + grupo);
                } else {
                    linha += grupo;
                }
            }
        }
        // With the master repeated on every detail line, a master line of its own is only for a
        // report without detail.
        if (!pRepeteCapa || !comDetalhe) {
            escreveSePreenchida(linha);
        }
    }
    Concluido(nome);
}
