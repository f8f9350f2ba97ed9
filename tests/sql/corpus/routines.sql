create or replace function public.f(a integer, out b text)
returns text language plpgsql as $body$
begin
  b := 'x;' || a::text; -- not the end ;
end;
$body$;

create function g() returns int language sql
begin atomic
  select case when 1 = 1 then 1 else 2 end;
  select 2;
end;

create rule r as on insert to t do instead (insert into u values (new.a); delete from v);
