#pragma once
// Money rounding rules, the text-to-number reader and the ICMS-ST computations of the helper library.

#include <QString>

#include "platform/datetime/DateTime.h"

double ArredondaValor(int Expoente, double Valor);
double ArredondaABNT(int Decimais, double Tolerancia, double Valor);
// Cut through the number text of Decimais + 1 places, which rounds at that last place first.
double TruncaValor(int Decimais, double Valor);
double TruncaDecimais(int Decimais, double Valor);
double TruncaDecimaisTexto(int Decimais, bool Aparar, double Valor);
// Raises EConvertError for a text that is not a number.
double StrParaValor(const QString& Texto);
int CalculaMediaKmMensal(double Km, TDateTime DataAtual, TDateTime DataVenda);

struct TEntradaICMSRetido {
    QString PPara_ICMS_Retido;  // mode: "V", "P" or "B"
    double Quantidade = 0;
    double Valor_IPI = 0;
    double Pct_Margem_Lucro = 0;
    double Base_ICMS_Retido = 0;
    double Valor_Total_Item = 0;
    double Aliquota_ICMS = 0;
    double Aliq_ICMS_Retido = 0;
    double ICMS_Interestadual = 0;
    QString PSuframa;
    double ValorTotalItemICMSNormal = 0;
    double PPctCargaTribMedia = 0;
    bool PUtilizaSuframaNordeste = false;
    QString PSomaIPIICMSCalcST;
    double PctBaseICMSRetido = 0;
    QString PUFCliente;
    double PPctFECP = 0;
    double PAliqFCPST = 0;
    bool PbFCPCompoeICMSSTDIFAL = false;
    bool PEhOrgaoPublico = false;      // accepted, not part of the computation
    bool PbSomaICMSSTBasePCC = false;  // accepted, not part of the computation
    QString UFRevenda;                 // state of the session's branch
};

struct TResultadoICMSRetido {
    double BaseF_ICMS_Retido = 0;
    double Valor_ICMS_Retido = 0;
    double Valor_ICMS_Operacao_Propria = 0;
    double PValFCP = 0;  // written only when the FCP percentage applies
};

// Sets the base, retained and own-operation values; PValFCP of Saida is left as it was unless
// the FCP percentage applies. Raises Exception on a division by zero of the rates.
void CalculaICMSRetido(const TEntradaICMSRetido& Entrada, TResultadoICMSRetido& Saida);
void CalculaICMSRetidoOP(double quantidade, double Base_ICMS_Operacao_Propria, double Valor_Total_Item,
                         double Pct_Margem_Lucro, double Aliquota_ICMS_Ret, double& BaseF_ICMS_Retido,
                         double& Valor_ICMS_Retido, double& Valor_ICMS_Operacao_Propria);
