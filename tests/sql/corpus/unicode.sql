select straße, 'straße', "straße" from İstanbul where ﬁle = 'ﬁ' and e = 'é' and x = '😀';
update "İİ" set "ß" = U&'\00DF' where İ <> 'İİİ'::text;
comment on table t is $İ$ İ ; İ $İ$;
-- İ ß ﬁ é 😀
select 'İ
ß' as "multi
line";
