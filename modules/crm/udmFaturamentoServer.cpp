/*
 * Declares the server datasets behind the customer and postal-code forms and compares an NF-e
 * access key with the invoice's data. The constructor builds the dataset pairs from a table and
 * marks their key fields each time they open. The key check reads the state code and the
 * customer's document through one shared query dataset, then compares the key part by part and
 * gathers the names of those that differ. That query dataset is closed after each lookup, so the
 * lookups must run one after another.
 */
#include "modules/crm/udmFaturamentoServer.h"

#include <QRegularExpression>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"

TdmFaturamentoServer* dmFaturamentoServer = nullptr;

namespace {

const TVariantePar kVarianteFaturamento{};

// Server statement, key fields and provider options of each dataset the customer forms use.
struct TDataSetFaturamento {
    // Must match the client dataset's name without its "cds" prefix, as in "CEP" and cdsCEP.
    const char* nome;
    const char* sql;
    const char* chave;
    TProviderOptions opcoes;
};

// The entries with poAllowCommandText let the client send its own statement in place of the one
// given here. The others keep theirs and vary at most by parameter.
const TDataSetFaturamento kDataSets[] = {
    {"CEP", "select * from FAT_CEP where CEP = 0", "CEP", poAllowCommandText},
    {"CEPCad", "select * from FAT_CEP where CEP = 0", "CEP", poAllowCommandText},
    {"ConUmCEP", "SELECT * FROM FAT_CEP WHERE CEP = :Cep", "CEP", 0},
    {"IncluiCliente", "Select * from FAT_CLIENTE where CLIENTE = :Cliente", "CLIENTE", 0},
    {"PessoaFisica", "select * from FAT_PESSOA_FISICA where CLIENTE = :Cliente", "CLIENTE", 0},
    {"PessoaJuridica", "select * from FAT_PESSOA_JURIDICA where CLIENTE = :Cliente", "CLIENTE", 0},
    {"CategoriaCliente", "select * from FAT_CATEGORIA_CLIENTE order by CATEGORIA", "CATEGORIA", 0},
    {"Profissao", "select * from FAT_PROFISSAO where PROFISSAO > 0", "PROFISSAO", 0},
    {"Segmento", "select * from FAT_SEGMENTO where SEGMENTO IS NOT NULL order by SEGMENTO", "SEGMENTO", 0},
};

const char* const kComandosAbertos[] = {"AuxB", "ConCliente", "ConVeiculo"};

// Each part of the key, by its 1-based position and length, with the name a difference shows.
struct TParteChave {
    int inicio;
    int tamanho;
    const char* nome;
};

// The parts cover positions 1 to 34 of the 44, and the last ten digits are not compared. The order
// matters: ValidaChaveAcessoNFe compares the first four entries as text and the last two as
// numbers.
const TParteChave kPartes[] = {
    {1, 2, "Código da UF "},    {3, 4, "Mês e Ano "},      {7, 14, "CNPJ/CPF "},
    {21, 2, "Modelo da NF-e "}, {23, 3, "Série da Nota "}, {26, 9, "Número da Nota "},
};

// Reports failure through the result because 0 is also a valid number. Blanks around the digits
// are accepted.
bool Numero(const QString& texto, qint64& valor) {
    bool ok = false;
    valor = texto.trimmed().toLongLong(&ok);
    return ok;
}

}  // namespace

TdmFaturamentoServer::TdmFaturamentoServer(QObject* owner) : TDataModuleServer(kVarianteFaturamento, owner) {
    setObjectName(QStringLiteral("dmFaturamentoServer"));
    dmFaturamentoServer = this;
    for (const TDataSetFaturamento& item : kDataSets) {
        const TPar par =
            Par(QString::fromLatin1(item.nome), QString::fromLatin1(item.sql), item.opcoes, upWhereKeyOnly);
        const QString chave = QString::fromLatin1(item.chave);
        // The flags are set after opening, when the fields exist. The key name is captured by
        // value because the handler outlives this pass of the loop. Under upWhereKeyOnly, the
        // field marked pfInKey is the one that locates the row to update.
        par.sds->AfterOpen = [chave](TDataSet& dataSet) {
            for (int i = 0; i < dataSet.FieldCount(); ++i) {
                TField& campo = dataSet.Fields(i);
                campo.ProviderFlags = campo.FieldName().compare(chave, Qt::CaseInsensitive) == 0
                                          ? pfInUpdate | pfInWhere | pfInKey
                                          : pfInUpdate | pfInWhere;
            }
        };
    }
    for (const char* nome : kComandosAbertos) {
        Par(QString::fromLatin1(nome));
    }
    Par(QStringLiteral("Aux"), QString(), poAllowCommandText | poUseQuoteChar);
    sdsConsulta = DataSet(QStringLiteral("sdsConsulta"));
    PreparaServidor(dmConexao->SQLConnection);
}

TdmFaturamentoServer::~TdmFaturamentoServer() {
    if (dmFaturamentoServer == this) {
        dmFaturamentoServer = nullptr;
    }
}

QString TdmFaturamentoServer::PrimeiroValor(const QString& sql, const QString& parametro,
                                            const QVariant& valor) {
    // The dataset is shared by the lookups, so it is closed before it takes a new statement.
    sdsConsulta->Close();
    sdsConsulta->SetCommandText(sql);
    TParam& param = sdsConsulta->Params.ParamByName(parametro);
    // The variant's type decides how the parameter is bound: the state goes as text, the customer
    // as an integer.
    if (valor.typeId() == QMetaType::QString) {
        param.SetAsString(valor.toString());
    } else {
        param.SetAsInteger(valor.toLongLong());
    }
    sdsConsulta->Open();
    const QString resultado = sdsConsulta->IsEmpty() ? QString() : sdsConsulta->Fields(0).AsString();
    const bool vazio = sdsConsulta->IsEmpty();
    sdsConsulta->Close();
    // Keeps two cases apart for the caller: a null text means no row, an empty one means a row
    // whose value is blank or null.
    return vazio ? QString() : (resultado.isNull() ? QStringLiteral("") : resultado);
}

bool TdmFaturamentoServer::ValidaChaveAcessoNFe(const QString& Chave, const QString& UF,
                                                const QString& AnoMes, const QString& Modelo,
                                                const QString& Serie, const QString& Numero, int Cliente,
                                                QString& Mensagem) {
    static const QRegularExpression kQuarentaEQuatroDigitos(QStringLiteral("^[0-9]{44}$"));
    if (!kQuarentaEQuatroDigitos.match(Chave).hasMatch()) {
        Mensagem = QStringLiteral("Chave de acesso da NF-e inválida: deve ter 44 dígitos.");
        return false;
    }
    const QString codigoUF = PrimeiroValor(QStringLiteral("Select COD_UF from GER_ESTADO where UF = :UF"),
                                           QStringLiteral("UF"), UF);
    // Anything but "J", including a customer that is not found, leads to the lookup of a CPF.
    const QString fisJur =
        PrimeiroValor(QStringLiteral("Select FISJUR from FAT_CLIENTE where CLIENTE = :CLIENTE"),
                      QStringLiteral("CLIENTE"), Cliente);
    QString documento =
        fisJur == QLatin1String("J")
            ? PrimeiroValor(
                  QStringLiteral("select DISTINCT CGC from FAT_PESSOA_JURIDICA where CLIENTE = :CLIENTE"),
                  QStringLiteral("CLIENTE"), Cliente)
            : PrimeiroValor(QStringLiteral("select CPF from FAT_PESSOA_FISICA where CLIENTE = :CLIENTE"),
                            QStringLiteral("CLIENTE"), Cliente);
    // The key holds the issuer's document in 14 digits: a CPF zero-filled on the left.
    if (!documento.isNull()) {
        // A CPF of 12345678901 becomes 00012345678901. A blank document is expected as fourteen
        // zeros, while a missing row stays null and so differs from the key.
        documento = documento.trimmed().isEmpty() ? QStringLiteral("00000000000000")
                                                  : documento.trimmed().rightJustified(14, QLatin1Char('0'));
    }
    qint64 serie = 0;
    // The global qualifier is needed because the parameter Numero hides the function of that name.
    // A series that is not a number counts as 0.
    if (!::Numero(Serie, serie)) {
        serie = 0;
    }
    qint64 numero = 0;
    const bool numeroValido = ::Numero(Numero, numero);

    const QString esperado[4] = {codigoUF, AnoMes, documento, Modelo};
    bool difere[6];
    for (int i = 0; i < 4; ++i) {
        // Positions in the table start at 1 and mid() counts from 0, hence the subtraction. As
        // text, AnoMes must have four characters in the key's order, and Modelo two.
        difere[i] = Chave.mid(kPartes[i].inicio - 1, kPartes[i].tamanho) != esperado[i];
    }
    // Compared as numbers, so that a series "1" agrees with "001" in the key.
    difere[4] = Chave.mid(kPartes[4].inicio - 1, kPartes[4].tamanho).toLongLong() != serie;
    // Unlike the series, an invoice number that cannot be read always counts as a difference.
    difere[5] = !numeroValido || Chave.mid(kPartes[5].inicio - 1, kPartes[5].tamanho).toLongLong() != numero;

    QString diferencas;
    for (int i = 0; i < 6; ++i) {
        if (difere[i]) {
            diferencas += QString::fromUtf8(kPartes[i].nome);
        }
    }
    // Mensagem is left untouched on success.
    if (diferencas.isEmpty()) {
        return true;
    }
    Mensagem = diferencas;
    return false;
}
