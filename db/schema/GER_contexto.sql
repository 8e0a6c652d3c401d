-- General area: columns the application context reads beside the general tables.

-- Kind of a project switch ("P" for the per-customer projects the context asks about).
ALTER TABLE GER_PROJETOS ADD TIPO VARCHAR2(1);
