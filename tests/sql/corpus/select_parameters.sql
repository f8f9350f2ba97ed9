-- rows of one customer
select c.id, c.name::text, :Customer as asked, :customer, a[1:n], x::integer
  from public.customers c /* the live ones */
 where c.created > :since::date and c.note <> 'it''s :not_a_mark'
   and c.tag = E'a\'b' and "Odd ""name""" is not null;
select $1, $$ :inside $$, $f$ ; $f$;
